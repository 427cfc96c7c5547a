import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One entry of the main view's sidebar: the icon, and the text while the sidebar is open (a
// tool tip while it is closed); highlighted while its section is shown.
ItemDelegate {
    id: entry

    required property string label
    property string glyph
    property Command command: null
    property bool active: false
    property bool expanded: true

    Layout.fillWidth: true
    leftPadding: 14
    rightPadding: 14
    topPadding: 6
    bottomPadding: 6
    enabled: entry.command !== null && entry.command.canExecute
    onClicked: entry.command.execute()
    ToolTip.visible: !entry.expanded && entry.hovered
    ToolTip.text: entry.label

    background: Rectangle {
        color: entry.active ? Theme.accentPrimary
                            : entry.hovered ? Theme.overlayLight : "transparent"
    }
    contentItem: RowLayout {
        spacing: 10

        Label {
            text: MaterialIcons.glyph(entry.glyph)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 20
            color: entry.active ? Theme.contentOnColor : Theme.contentPrimary
            opacity: entry.enabled ? 1.0 : 0.5
        }
        Label {
            Layout.fillWidth: true
            visible: entry.expanded
            text: entry.label
            elide: Text.ElideRight
            color: entry.active ? Theme.contentOnColor : Theme.contentPrimary
            opacity: entry.enabled ? 1.0 : 0.5
        }
    }
}
