import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A filter bar across the top, as a report screen places it, with one action of the owner's.
Item {
    id: root

    property ReportFilterBarViewModel viewModel
    property int actionClicks: 0

    ReportFilterBar {
        objectName: "FilterBar"
        width: root.width
        viewModel: root.viewModel

        Button {
            objectName: "OwnerAction"
            text: "Export"
            onClicked: root.actionClicks++
        }
    }
}
