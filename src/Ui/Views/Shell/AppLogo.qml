import QtQuick
import Quintavel.Ui

// The application's logo: a wallet on an accent-coloured rounded square, drawn at any size.
Rectangle {
    id: logo

    property real size: 36

    implicitWidth: logo.size
    implicitHeight: logo.size
    radius: logo.size * 0.22
    color: Theme.accentPrimary

    Text {
        anchors.centerIn: parent
        text: MaterialIcons.glyph("Wallet")
        font.family: MaterialIcons.fontFamily
        font.pixelSize: logo.size * 0.62
        color: Theme.contentOnColor
    }
}
