import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A flat button showing one material icon, with a tooltip; its background stays transparent
// when it is disabled.
AbstractButton {
    id: root

    property string iconName: ""
    property real iconSize: 20
    property color iconColor: Theme.contentMuted
    property string toolTip: ""

    implicitWidth: iconSize + 12
    implicitHeight: Math.max(iconSize + 12, Theme.buttonMinHeight)
    hoverEnabled: true
    opacity: root.enabled ? 1 : 0.4
    ToolTip.visible: root.hovered && root.toolTip.length > 0
    ToolTip.text: root.toolTip
    ToolTip.delay: 600

    background: Rectangle {
        radius: 4
        color: root.down ? Theme.overlayMedium : root.hovered ? Theme.overlayLight : "transparent"
    }
    contentItem: Text {
        text: MaterialIcons.glyph(root.iconName)
        font.family: MaterialIcons.fontFamily
        font.pixelSize: root.iconSize
        color: root.iconColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
