import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A red strip with an error text and a button that dismisses it; hidden while there is no
// message. The register, the plan and the accounts screen bind their ErrorMessage and
// DismissErrorCommand to it.
Rectangle {
    id: root
    objectName: "Root"

    property string message: ""
    property Command dismissCommand: null
    // An optional way out of what the message says, shown as a text button before the close.
    property string actionText: ""
    property Command actionCommand: null

    visible: root.message.length > 0
    color: Theme.destructive
    implicitWidth: layout.implicitWidth + 24
    implicitHeight: layout.implicitHeight + 12

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 0

        Text {
            objectName: "MessageText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.message
            color: Theme.contentOnColor
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }

        Button {
            id: actionButton
            objectName: "ActionButton"

            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            leftPadding: 10
            rightPadding: 10
            visible: root.actionText.length > 0 && root.actionCommand !== null
            enabled: visible && root.actionCommand.canExecute
            text: root.actionText
            onClicked: root.actionCommand.execute()

            background: Rectangle {
                implicitHeight: Theme.buttonMinHeight
                color: actionButton.down ? Theme.overlayMedium
                                         : actionButton.hovered ? Theme.overlayLight : "transparent"
                border.color: Theme.contentOnColor
                radius: 4
            }
            contentItem: Text {
                text: actionButton.text
                color: Theme.contentOnColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Button {
            id: dismissButton
            objectName: "DismissButton"

            Layout.alignment: Qt.AlignVCenter
            leftPadding: 8
            rightPadding: 8
            topPadding: 2
            bottomPadding: 2
            enabled: root.dismissCommand !== null && root.dismissCommand.canExecute
            onClicked: root.dismissCommand.execute()

            background: Rectangle {
                implicitHeight: Theme.buttonMinHeight
                color: dismissButton.down ? Theme.overlayMedium
                                          : dismissButton.hovered ? Theme.overlayLight : "transparent"
                radius: 4
            }
            contentItem: Text {
                text: MaterialIcons.glyph("Close")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 14
                width: 14
                height: 14
                color: Theme.contentOnColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
