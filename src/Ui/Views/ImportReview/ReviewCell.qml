import QtQuick
import Quintavel.Ui

// A cell of the review grid: columns `column` to `lastColumn`, the full height of its row.
Item {
    required property ReviewGrid grid
    property int column: 0
    property int lastColumn: column

    x: grid.lefts[column]
    width: grid.span(column, lastColumn)
    height: parent ? parent.height : 0
}
