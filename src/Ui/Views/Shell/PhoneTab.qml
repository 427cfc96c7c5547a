import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One tab of the phone's bottom bar: an icon over a small label, in the accent colour while its
// section is shown.
Button {
    id: tab

    property string glyph
    property bool active: false

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.minimumHeight: 44
    leftPadding: 0
    rightPadding: 0
    topPadding: 4
    bottomPadding: 4

    background: Rectangle {
        color: tab.active ? Theme.accentPrimary
                          : tab.down ? Theme.overlayMedium : "transparent"
    }
    contentItem: ColumnLayout {
        spacing: 2

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: MaterialIcons.glyph(tab.glyph)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 22
            color: tab.active ? Theme.contentOnColor : tab.palette.windowText
            opacity: tab.enabled ? 1.0 : 0.5
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: tab.text
            font.pixelSize: 10
            color: tab.active ? Theme.contentOnColor : tab.palette.windowText
            opacity: tab.enabled ? 1.0 : 0.5
        }
    }
}
