import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A text that runs an action when clicked: no background, no padding, the hand cursor.
Button {
    id: root

    property int fontSize: 13
    property color textColor: Theme.contentPrimary
    property int alignment: Text.AlignRight

    padding: 0

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Item {}
    contentItem: Text {
        text: root.text
        font.pixelSize: root.fontSize
        color: root.textColor
        horizontalAlignment: root.alignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideLeft
    }
}
