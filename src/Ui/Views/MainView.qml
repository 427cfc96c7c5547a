import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The main view. For now a welcome placeholder; the shell's sections replace it.
Pane {
    id: root

    property QtObject viewModel: null

    padding: 0

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: MaterialIcons.glyph("Wallet")
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 96
            color: root.palette.highlight
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Quintavel"
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
    }
}
