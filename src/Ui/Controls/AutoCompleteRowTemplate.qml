import QtQuick
import Quintavel.Ui

// How the payee drop-down draws one row: a header bold and faint, the payees indented under it,
// a hint indented, faint and italic; any other item as its plain text. Headers and hints cannot
// be chosen with the pointer (the box skips them).
Text {
    id: row

    required property var modelData
    required property int index

    readonly property bool isRow: AutoCompleteItems.isAutoCompleteRow(row.modelData)
    readonly property bool isGroup: row.isRow && row.modelData.isPayeeGroup
    readonly property bool isPayee: row.isRow && row.modelData.isSelectable
    readonly property bool isHint: row.isRow && !row.isGroup && !row.isPayee

    width: ListView.view ? ListView.view.width : implicitWidth
    height: Math.max(implicitHeight, 28)
    leftPadding: row.isGroup || !row.isRow ? 8 : 24
    rightPadding: 8
    text: row.isRow ? row.modelData.text : AutoCompleteItems.textOf(row.modelData)
    color: palette.text
    opacity: row.isGroup ? 0.6 : row.isHint ? 0.5 : 1
    font.weight: row.isGroup ? Font.Bold : Font.Normal
    font.italic: row.isHint
    verticalAlignment: row.isRow ? Text.AlignVCenter : Text.AlignTop
    elide: Text.ElideRight
}
