pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Sync section and the clone screen: the header, the screen's error and success banners, one
// card per remote and "Add Remote". Below a width of 600 the view is compact: a lower header, a
// narrower margin and tighter cards. Everything else is the view models' behaviour.
Item {
    id: root
    objectName: "SyncViewRoot"

    required property SyncViewModel viewModel

    // Set by updateResponsiveLayout only.
    property bool compact: false
    // The width the layout was last applied for; changes of 1 or less are ignored.
    property real lastArrangedWidth: 0

    function updateResponsiveLayout(width) {
        if (width <= 0)
            return;
        root.compact = width < 600;
    }

    onWidthChanged: {
        if (Math.abs(root.width - root.lastArrangedWidth) > 1) {
            root.lastArrangedWidth = root.width;
            root.updateResponsiveLayout(root.width);
        }
    }
    Component.onCompleted: root.updateResponsiveLayout(root.width)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            id: header
            objectName: "SyncViewHeader"

            Layout.fillWidth: true
            Layout.preferredHeight: root.compact ? 56 : 70

            Label {
                objectName: "HeaderTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.headerTitle
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                color: header.headerPalette.windowText
            }
        }

        SyncMessageBanner {
            objectName: "ErrorBanner"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            fill: Theme.destructive
            maximumHeight: 200
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        SyncMessageBanner {
            objectName: "SuccessBanner"
            Layout.fillWidth: true
            message: root.viewModel.successMessage
            fill: Theme.positive
            dismissCommand: root.viewModel.dismissSuccessCommand
        }

        ScrollView {
            id: scroller
            objectName: "SyncScroller"

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: content
                objectName: "SyncContentPanel"

                readonly property real margin: root.compact ? 12 : 24

                x: content.margin
                width: scroller.availableWidth - 2 * content.margin
                spacing: 16

                // The top margin, as a spacer: the scroll view sizes its content from it.
                Item {
                    Layout.preferredHeight: content.margin - content.spacing
                }

                Repeater {
                    model: root.viewModel.remotes

                    delegate: SyncRemoteCard {
                        required property SyncRemoteItemViewModel item

                        Layout.fillWidth: true
                        viewModel: item
                        compact: root.compact
                    }
                }

                Button {
                    id: addRemote
                    objectName: "AddRemoteButton"

                    Layout.alignment: Qt.AlignHCenter
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 8
                    bottomPadding: 8
                    enabled: root.viewModel.addRemoteCommand.canExecute
                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: addRemote.hovered ? Theme.controlBg : "transparent"

                        FocusRing {
                            objectName: "FocusRing"
                            shown: addRemote.visualFocus
                        }
                    }
                    contentItem: Row {
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            text: MaterialIcons.glyph("Plus")
                            font.family: MaterialIcons.fontFamily
                            font.pixelSize: 18
                            color: Theme.contentPrimary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Add Remote"
                            color: Theme.contentPrimary
                        }
                    }
                    onClicked: root.viewModel.addRemoteCommand.execute()
                }

                Item {
                    Layout.preferredHeight: content.margin - content.spacing
                }
            }
        }
    }
}
