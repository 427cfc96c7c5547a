import QtQuick
import Quintavel.Ui

// The diagram as the cash-flow view places it, over a CashFlowViewModel.
Item {
    id: root

    property QtObject viewModel

    SankeyDiagram {
        objectName: "SankeyChart"
        anchors.fill: parent
        nodes: root.viewModel ? root.viewModel.sankeyNodes : []
        links: root.viewModel ? root.viewModel.sankeyLinks : []
    }
}
