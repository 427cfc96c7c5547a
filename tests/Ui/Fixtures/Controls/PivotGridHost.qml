import QtQuick
import Quintavel.Ui

// The expense table of an income-versus-expense report in a pivot grid narrower than the table,
// as the report's wide view places it.
Item {
    id: root

    property IncomeExpenseViewModel viewModel

    PivotGridControl {
        objectName: "Grid"
        width: 300
        height: implicitHeight
        monthHeaders: root.viewModel.monthHeaders
        rows: root.viewModel.expenseFlatRows
        totalRow: root.viewModel.expenseTotalRow
        cellClickedCommand: root.viewModel.expenseCellClickedCommand
    }
}
