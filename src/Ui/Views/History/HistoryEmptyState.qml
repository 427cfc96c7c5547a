import QtQuick
import Quintavel.Ui

// What the History section shows while no journal folder's repository is open.
Item {
    objectName: "EmptyState"

    implicitWidth: texts.implicitWidth + 48
    implicitHeight: texts.implicitHeight + 48

    Column {
        id: texts

        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No journal open"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.contentPrimary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Open or create a journal to view change history."
            font.pixelSize: 14
            color: Theme.contentDimmed
        }
    }
}
