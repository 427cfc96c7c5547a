import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A grid over GridFixture's rows: a drag handle, an editable name and amount, a read-only
// balance. What the grid asks of the screen goes to the fixture's log.
Item {
    id: root

    property QtObject viewModel

    DataGridSortModel {
        id: sorted
        objectName: "SortModel"
        sourceModel: root.viewModel.rows
        tieBreakPath: "order"
    }

    DataGrid {
        id: grid
        objectName: "Grid"

        anchors.fill: parent
        model: sorted
        sortModel: sorted
        rowHeight: 30
        dragHandleColumn: 0
        acceptFileDrops: true
        focus: true

        columns: [
            DataGridColumn {
                width: 24
                canUserResize: false
                display: Component { Item { objectName: "Handle" } }
            },
            DataGridColumn {
                header: "Name"
                star: true
                minWidth: 100
                sortPath: "name"
                display: Component {
                    Text { objectName: "NameText"; text: row.name; verticalAlignment: Text.AlignVCenter }
                }
                editor: Component {
                    TextField {
                        objectName: "NameEditor"
                        text: row.name
                        function commit() { row.name = text }
                    }
                }
            },
            DataGridColumn {
                header: "Amount"
                width: 100
                sortPath: "amount"
                display: Component { Text { text: row.amount } }
                editor: Component {
                    TextField {
                        objectName: "AmountEditor"
                        text: row.amount
                        function commit() { row.amount = parseInt(text) }
                    }
                }
            },
            DataGridColumn {
                header: "Balance"
                width: 100
                readOnly: true
                display: Component { Text { text: "-" } }
            }
        ]

        onRowDropped: (item, target) => root.viewModel.log("dropped " + item.name + " on " + target)
        onFilesDropped: (row, urls) => root.viewModel.filesDropped(row, urls)
        onNearEnd: (percent) => root.viewModel.nearEnd(percent)
        onSortRequested: (column, descending) => root.viewModel.log("sort " + column + " " + descending)
    }

    Connections {
        target: grid.controller

        function onRowEditEnding(item, commit) {
            root.viewModel.log((commit ? "commit " : "cancel ") + item.name)
        }
    }
}
