import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A group of the accounts screen ("ASSETS" and its total): a table band when wide, a card when
// narrow. A tap selects the group; the arrow expands or collapses it.
Item {
    id: root

    required property AccountGroupViewModel group
    required property AccountsViewModel screen

    readonly property bool narrow: root.screen.isNarrow

    implicitHeight: root.narrow ? frame.height + 8 : frame.height

    TapHandler {
        onTapped: {
            // Taking the focus ends a rename in progress, as leaving its box does.
            // The tap selects first, while the rows stand: ending a rename can remake them, this
            // one among them, and then nothing of this row may be read (a row the rename dropped
            // would be selected, or the compiled handler would look up the destroyed row).
            root.screen.Select(root.group);
            root.forceActiveFocus();
        }
    }

    Rectangle {
        id: frame
        objectName: root.narrow ? "GroupCard" : "GroupBand"

        x: root.narrow ? 8 : 0
        y: root.narrow ? 4 : 0
        width: root.width - 2 * frame.x
        height: layout.implicitHeight + 20
        radius: root.narrow ? 8 : 0
        color: Theme.surfaceRaised

        RowLayout {
            id: layout

            anchors.fill: parent
            anchors.leftMargin: root.narrow ? 12 : 16
            anchors.rightMargin: root.narrow ? 12 : 16
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 4

            Button {
                id: expander
                objectName: "ExpanderButton"

                Layout.alignment: Qt.AlignVCenter
                padding: 4
                onClicked: root.group.toggleExpandedCommand.execute()

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                background: Rectangle {
                    color: "transparent"
                }
                contentItem: Text {
                    text: root.group.isExpanded ? "▼" : "▶"
                    font.pixelSize: 12
                    color: Theme.contentPrimary
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                objectName: "GroupName"
                Layout.fillWidth: true
                text: root.group.groupName
                font.pixelSize: root.narrow ? 16 : 14
                font.bold: true
                color: Theme.contentPrimary
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            Text {
                objectName: "GroupTotal"
                // Several commodities: one line each, never cut off.
                Layout.preferredWidth: root.narrow ? -1 : Math.max(160, implicitWidth)
                text: root.group.totalBalanceText.split(", ").join("\n")
                font.pixelSize: root.narrow ? 16 : 14
                font.bold: true
                color: Theme.contentPrimary
                horizontalAlignment: Text.AlignRight
            }
        }

        Rectangle {
            visible: !root.narrow
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }
}
