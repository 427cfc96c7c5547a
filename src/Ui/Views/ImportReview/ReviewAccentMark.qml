import QtQuick
import Quintavel.Ui

// The accent line at the left edge of the accept column; the marks of every row, band, header,
// footer and divider join into one line down the list.
Rectangle {
    required property ReviewGrid grid

    objectName: "AccentMark"
    x: grid.lefts[11]
    width: 2
    height: parent ? parent.height : 0
    color: Theme.accentPrimary
}
