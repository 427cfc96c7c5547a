import QtQuick
import Quintavel.Ui

// The row background a DataGrid draws unless its screen gives another: the mark of a selected row.
Rectangle {
    color: (parent as DataGridRowLoader)?.selected ? Theme.selectedRowHighlight : "transparent"
}
