import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One entry of the main view's sidebar: the icon, and the text while the sidebar is open (a
// tool tip while it is closed); drawn on the accent colour while its section is shown. An entry
// that opens a menu has no command of its own.
ItemDelegate {
    id: entry

    required property string label
    property string glyph
    property Command command: null
    property bool opensMenu: false
    property bool active: false
    property bool expanded: true

    Layout.fillWidth: true
    // Every entry is on the Tab chain (an item delegate is not by default).
    focusPolicy: Qt.StrongFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 6
    bottomPadding: 6
    enabled: entry.opensMenu || (entry.command !== null && entry.command.canExecute)
    onClicked: {
        if (entry.command !== null)
            entry.command.execute();
    }
    ToolTip.visible: !entry.expanded && entry.hovered
    ToolTip.text: entry.label
    ToolTip.delay: 500

    Keys.onReturnPressed: entry.clicked()
    Keys.onEnterPressed: entry.clicked()

    // No grey block behind a disabled entry.
    background: Rectangle {
        color: entry.active ? Theme.accentPrimary
                            : entry.hovered && entry.enabled ? Theme.overlayLight : "transparent"

        FocusRing {
            objectName: "FocusRing"
            shown: entry.visualFocus
            overAccent: entry.active
        }
    }
    contentItem: RowLayout {
        spacing: 10

        Label {
            Layout.preferredWidth: 20
            text: MaterialIcons.glyph(entry.glyph)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 20
            color: entry.active ? Theme.contentOnColor : entry.palette.windowText
            opacity: entry.enabled ? 1.0 : 0.5
        }
        Label {
            Layout.fillWidth: true
            visible: entry.expanded
            text: entry.label
            elide: Text.ElideRight
            color: entry.active ? Theme.contentOnColor : entry.palette.windowText
            opacity: entry.enabled ? 1.0 : 0.5
        }
    }
}
