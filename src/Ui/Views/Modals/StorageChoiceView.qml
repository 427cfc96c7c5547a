import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// Where the user's data lives: the shared folder (asks for access) or the application's own.
Item {
    id: root

    property StorageChoiceViewModel viewModel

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
                text: "Where should Quintavel store your data?"
                font.pixelSize: 18
                font.weight: 600
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: "Keep data in a folder that is visible to all apps. Requires permission."
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "AllowButton"
                Layout.fillWidth: true
                text: "Allow File Access"
                highlighted: true
                enabled: root.viewModel.allowCommand.canExecute
                onClicked: root.viewModel.allowCommand.execute()
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Keep data in a folder that only Quintavel can see."
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "PrivatePathText"
                Layout.fillWidth: true
                text: root.viewModel.appPrivatePath
                font.family: "monospace"
                wrapMode: Text.WrapAnywhere
                opacity: 0.7
            }
            Button {
                objectName: "DenyButton"
                Layout.fillWidth: true
                text: "Use app folder"
                enabled: root.viewModel.denyCommand.canExecute
                onClicked: root.viewModel.denyCommand.execute()
            }
        }
    }
}
