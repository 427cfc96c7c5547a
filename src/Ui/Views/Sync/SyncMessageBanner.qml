import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A banner of the sync screen: a message that can be selected and copied, on a coloured band
// with a dismiss button; hidden while the message is empty. With `maximumHeight` a long message
// scrolls inside the band.
Rectangle {
    id: banner

    property string message
    property color fill
    property Command dismissCommand: null
    // 0: as high as the message.
    property real maximumHeight: 0

    readonly property real naturalHeight: messageText.implicitHeight + 12

    visible: banner.message.length > 0
    color: banner.fill
    implicitHeight: banner.maximumHeight > 0 ? Math.min(banner.naturalHeight, banner.maximumHeight)
                                             : banner.naturalHeight

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 8

        Flickable {
            id: scroller
            objectName: "BannerScroller"

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: messageText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                objectName: "BannerScrollBar"
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn
                                                                 : ScrollBar.AlwaysOff
            }

            TextEdit {
                id: messageText
                objectName: "BannerText"

                width: scroller.width
                y: Math.max(0, (scroller.height - implicitHeight) / 2)
                text: banner.message
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14
                color: Theme.contentOnColor
                selectedTextColor: banner.fill
                selectionColor: Theme.contentOnColor
            }
        }

        Button {
            id: dismiss
            objectName: "DismissButton"

            Layout.alignment: Qt.AlignVCenter
            leftPadding: 8
            rightPadding: 8
            topPadding: 2
            bottomPadding: 2
            background: Item {
                FocusRing {
                    objectName: "FocusRing"
                    shown: dismiss.visualFocus
                    overAccent: true
                }
            }
            contentItem: Text {
                width: 14
                height: 14
                text: MaterialIcons.glyph("Close")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 14
                color: Theme.contentOnColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: if (banner.dismissCommand) banner.dismissCommand.execute()
        }
    }
}
