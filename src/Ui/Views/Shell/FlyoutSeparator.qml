import QtQuick
import QtQuick.Layouts
import Quintavel.Ui

// A one-pixel line across a menu, with space above and below.
Item {
    id: separator

    property real spacing: 4

    Layout.fillWidth: true
    implicitHeight: 1 + 2 * separator.spacing

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: Theme.borderSubtle
    }
}
