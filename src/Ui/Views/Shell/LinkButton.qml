import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A button drawn as a link: accent-coloured text, underlined while the pointer is on it.
AbstractButton {
    id: link

    padding: 0
    hoverEnabled: true

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Label {
        text: link.text
        color: Theme.accentPrimary
        font.underline: link.hovered || link.visualFocus
    }
    background: Item {
        FocusRing {
            objectName: "FocusRing"
            anchors.margins: -3
            shown: link.visualFocus
        }
    }
}
