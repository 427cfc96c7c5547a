import QtQuick
import Quintavel.Ui

// Hosts the view of `viewModel` through the view locator.
Item {
    id: root

    property QtObject viewModel
    property bool phone: false
    readonly property alias host: host

    ViewLocatorHost {
        id: host
        objectName: "Host"

        anchors.fill: parent
        viewModel: root.viewModel
        layoutKey: root.phone
    }
}
