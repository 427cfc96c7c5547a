import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// An account of the accounts screen with its balance: a table row when wide, a card when narrow
// (one set of controls restyled, so switching keeps an edit in progress and its focus). A tap
// selects it; a double tap, or the start of a long press by touch or pen, opens its records.
// While it is renamed, its name is an InlineNameEditor.
Item {
    id: root

    required property AccountRowViewModel account
    required property AccountsViewModel screen

    readonly property bool narrow: root.screen.isNarrow

    implicitHeight: root.narrow ? frame.height + 8 : frame.height

    // Presses inside the name box belong to the box.
    function inEditor(position) {
        return editor.visible && editor.contains(editor.mapFromItem(root, position.x, position.y));
    }
    function select(position) {
        if (root.inEditor(position))
            return;
        // Taking the focus ends a rename in progress elsewhere, as leaving its box does.
        // The tap selects first, while the rows stand: ending a rename can remake them, this
        // one among them, and then nothing of this row may be read (a row the rename dropped
        // would be selected, or the compiled handler would look up the destroyed row).
        root.screen.Select(root.account);
        root.forceActiveFocus();
    }
    function openRecords(position) {
        if (root.inEditor(position))
            return;
        root.screen.Select(root.account);
        root.screen.viewAccountRecordsCommand.execute(root.account);
    }

    TapHandler {
        onTapped: eventPoint => root.select(eventPoint.position)
        onDoubleTapped: eventPoint => root.openRecords(eventPoint.position)
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Stylus
        onLongPressed: root.openRecords(point.position)
    }

    Rectangle {
        id: frame
        objectName: root.narrow ? "AccountCard" : "AccountBand"

        x: root.narrow ? 8 : 0
        y: root.narrow ? 4 : 0
        width: root.width - 2 * frame.x
        height: root.narrow ? Math.max(layout.implicitHeight, 24) + 20
                            : Math.max(Theme.listRowHeight, layout.implicitHeight)
        radius: root.narrow ? 8 : 0
        color: root.account.isSelected ? Theme.selectedRowHighlight : "transparent"

        RowLayout {
            id: layout

            anchors.fill: parent
            anchors.leftMargin: root.narrow ? 12 : 16
            anchors.rightMargin: root.narrow ? 12 : 16
            anchors.topMargin: root.narrow ? 10 : 0
            anchors.bottomMargin: root.narrow ? 10 : 0
            spacing: 8

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: root.narrow ? 0 : 40
                implicitHeight: Math.max(nameText.implicitHeight, editor.visible ? editor.implicitHeight : 0)

                Text {
                    id: nameText
                    objectName: "AccountName"

                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    visible: !root.account.isEditing
                    text: root.account.name
                    font.pixelSize: root.narrow ? 16 : 13
                    color: Theme.contentPrimary
                    elide: Text.ElideRight
                }
                InlineNameEditor {
                    id: editor
                    objectName: "RowNameEditor"

                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(160, Math.min(parent.width, 320))
                    row: root.account
                    name: root.account.name
                    rowEditing: root.account.isEditing
                    onNameEdited: edited => root.account.name = edited
                    font.pixelSize: root.narrow ? 16 : 13
                }
            }
            Text {
                objectName: "AccountBalance"
                // Several commodities: one line each, never cut off.
                Layout.preferredWidth: root.narrow ? -1 : Math.max(160, implicitWidth)
                Layout.alignment: Qt.AlignVCenter
                text: root.account.balanceText.split(", ").join("\n")
                font.pixelSize: root.narrow ? 16 : 13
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
