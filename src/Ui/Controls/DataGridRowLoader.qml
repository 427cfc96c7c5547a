import QtQuick

// The loader of a DataGrid row's background or details template, and what the template reads (the
// grid sets it). The loader is the template's context object and its parent, so a template reads
// these unqualified, or typed as `(parent as DataGridRowLoader)`.
Loader {
    // The row's item.
    property var row: null
    property bool selected: false
}
