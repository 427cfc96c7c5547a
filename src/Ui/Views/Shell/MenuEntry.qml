import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One entry of a flyout menu of the main view: a flat button stretched over the menu's width,
// its text aligned left, optionally after a 16 by 16 icon (or an empty space as wide, so texts
// line up). Runs its command with its parameter; enabled as the command allows.
Button {
    id: entry

    property Command command: null
    property var parameter
    // Material Design icon name; "" leaves the space empty when `iconSpace` is set.
    property string glyph: ""
    property bool iconSpace: false
    property string toolTip: ""

    Layout.fillWidth: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    flat: true
    enabled: entry.command !== null && entry.command.canExecute
    onClicked: {
        if (entry.command !== null)
            entry.command.execute(entry.parameter);
    }
    ToolTip.visible: entry.toolTip.length > 0 && entry.hovered
    ToolTip.text: entry.toolTip
    ToolTip.delay: 500

    background: Rectangle {
        implicitHeight: Theme.buttonMinHeight
        radius: 4
        color: entry.down ? Theme.overlayMedium
                          : entry.hovered && entry.enabled ? Theme.overlayLight : "transparent"

        FocusRing {
            objectName: "FocusRing"
            shown: entry.visualFocus
        }
    }
    contentItem: RowLayout {
        spacing: 6

        Label {
            Layout.preferredWidth: 16
            visible: entry.glyph.length > 0 || entry.iconSpace
            text: entry.glyph.length > 0 ? MaterialIcons.glyph(entry.glyph) : ""
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 16
            color: Theme.contentPrimary
            opacity: entry.enabled ? 1.0 : 0.5
        }
        Label {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: entry.text
            elide: Text.ElideRight
            color: Theme.contentPrimary
            opacity: entry.enabled ? 1.0 : 0.5
        }
    }
}
