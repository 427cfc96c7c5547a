import QtQuick
import Quintavel.Ui

// A cell of a DataGrid row: the loader of its column's display or editing template, and what the
// template reads (the grid sets it). The cell is the template's context object and its parent, so
// a template reads these unqualified, or typed as `(parent as DataGridCell)`.
Loader {
    required property DataGridColumn modelData
    required property int index

    property DataGridColumn column: null
    property int columnIndex: -1
    // The row's item.
    property var row: null
    property int rowIndex: -1
    property bool selected: false
    property bool editing: false
    property Item grid: null
}
