import QtQuick
import Quintavel.Ui

// An amount of the review grid: two decimals with group separators, right-aligned, monospace.
Text {
    property var amount

    text: ReviewFormat.number(amount)
    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    rightPadding: 6
    font.pixelSize: 12
    font.family: ReviewFormat.monospaceFamily
    color: Theme.contentPrimary
    elide: Text.ElideLeft
}
