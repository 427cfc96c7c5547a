import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The Sankey diagram with its tooltip: the flow under the pointer, shown at once.
SankeyDiagramControl {
    id: root

    ToolTip.text: root.toolTipText
    ToolTip.visible: root.toolTipText.length > 0
    ToolTip.delay: 0
}
