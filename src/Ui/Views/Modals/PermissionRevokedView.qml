import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// Access to the shared folder is gone: ask for it again or move to private storage.
Item {
    id: root

    property PermissionRevokedViewModel viewModel

    implicitWidth: 420
    implicitHeight: card.implicitHeight

    Rectangle {
        id: card
        objectName: "Card"

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(420, root.width)
        implicitHeight: column.implicitHeight + 40
        color: Theme.surfaceBg
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 8

        ColumnLayout {
            id: column

            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "Storage access was revoked"
                font.pixelSize: 18
                font.weight: 600
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: "Quintavel needs storage access to read your journals. Re-grant access, or switch to private storage."
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "ReGrantButton"
                Layout.fillWidth: true
                text: "Re-grant access"
                highlighted: true
                enabled: root.viewModel.reGrantCommand.canExecute
                onClicked: root.viewModel.reGrantCommand.execute()
            }
            Button {
                objectName: "SwitchButton"
                Layout.fillWidth: true
                text: "Switch to private storage"
                enabled: root.viewModel.switchCommand.canExecute
                onClicked: root.viewModel.switchCommand.execute()
            }
        }
    }
}
