import QtQuick
import Quintavel.Ui

// The text of a register cell: one line, centred vertically, cut with an ellipsis.
Text {
    anchors.fill: parent
    leftPadding: 6
    rightPadding: 6
    color: Theme.contentPrimary
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    textFormat: Text.PlainText
}
