pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// One pivot table: a header row of month columns and a total column, one line per row model and
// a total line. Clicking a column header sorts by it, a group's label opens or closes the group,
// and any other label or amount runs `cellClickedCommand` with the line and month. The table
// scrolls sideways on its own; the page around it scrolls vertically.
Item {
    id: root
    objectName: "PivotGrid"

    property var monthHeaders: []
    property ObjectListModel rows: null
    property PivotRowViewModel totalRow: null
    property Command cellClickedCommand: null

    readonly property real gridWidth: grid.labelColumnWidth
                                      + (grid.monthCount + 1) * grid.amountColumnWidth

    // One line of text with its padding above and below.
    readonly property real rowHeight: Math.ceil(metrics.height) + 8

    implicitWidth: grid.showNoData ? noData.implicitWidth : gridWidth
    implicitHeight: grid.showNoData ? noData.implicitHeight : table.implicitHeight

    FontMetrics {
        id: metrics
        font.pixelSize: 12
    }

    PivotGridModel {
        id: grid
        monthHeaders: root.monthHeaders
        rows: root.rows
        totalRow: root.totalRow
        cellClickedCommand: root.cellClickedCommand
    }

    Text {
        id: noData
        objectName: "NoData"
        visible: grid.showNoData
        text: "No data"
        color: Theme.contentMuted
        font.pixelSize: 12
        padding: 8
    }

    Flickable {
        id: scroller
        objectName: "PivotScroller"
        visible: !grid.showNoData
        anchors.fill: parent
        contentWidth: root.gridWidth
        contentHeight: table.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar {
            objectName: "PivotScrollBar"
            policy: scroller.contentWidth > scroller.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        // Lines are placed by bindings, not by a positioner, so they stand where they are drawn
        // before the next frame (a click right after a rebuild lands on the right cell).
        Item {
            id: table
            width: root.gridWidth
            implicitHeight: grid.gridRows.length * root.rowHeight

            Repeater {
                model: grid.gridRows

                delegate: Item {
                    id: line

                    required property var modelData
                    required property int index

                    objectName: "PivotLine" + line.index
                    y: line.index * root.rowHeight
                    width: root.gridWidth
                    height: root.rowHeight

                    Repeater {
                        model: line.modelData.cells

                        delegate: Rectangle {
                            id: cell

                            required property var modelData
                            required property int index

                            objectName: "PivotCell_" + line.index + "_" + cell.modelData.column
                            x: cell.modelData.column === 0
                               ? 0 : grid.labelColumnWidth
                                     + (cell.modelData.column - 1) * grid.amountColumnWidth
                            width: cell.modelData.column === 0 ? grid.labelColumnWidth
                                                               : grid.amountColumnWidth
                            height: root.rowHeight
                            color: cell.modelData.background === "header" ? Theme.controlBg
                                   : cell.modelData.background === "odd" ? Theme.surfaceRaised
                                   : Theme.surfaceBg

                            Text {
                                id: cellText
                                objectName: "CellText"
                                anchors.fill: parent
                                leftPadding: 8
                                rightPadding: 8
                                topPadding: 4
                                bottomPadding: 4
                                text: cell.modelData.text
                                color: Theme.contentMuted
                                font.pixelSize: 12
                                font.weight: cell.modelData.weight
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: cell.modelData.alignRight ? Text.AlignRight
                                                                               : Text.AlignLeft
                            }

                            MouseArea {
                                anchors.fill: parent
                                enabled: cell.modelData.clickable
                                cursorShape: Qt.PointingHandCursor
                                onClicked: grid.activate(line.index, cell.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
