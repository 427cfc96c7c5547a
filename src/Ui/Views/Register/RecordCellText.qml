import QtQuick
import Quintavel.Ui

// The text of a register cell: one line, centred vertically, cut with an ellipsis.
Text {
    // The grid cell it shows, null while the cell lets it go.
    readonly property DataGridCell cell: parent as DataGridCell

    anchors.fill: parent
    leftPadding: 6
    rightPadding: 6
    color: Theme.contentPrimary
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
