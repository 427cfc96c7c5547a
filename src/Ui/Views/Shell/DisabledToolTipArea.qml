import QtQuick
import QtQuick.Controls

// Holds a control and shows `toolTip` while the pointer rests on it and it is disabled (a
// disabled control gets no hover events of its own); never while it is enabled.
Item {
    id: area

    property string toolTip: ""
    property Item target: null
    readonly property bool showing: area.target !== null && !area.target.enabled
                                    && hover.hovered && area.toolTip.length > 0

    implicitWidth: area.target ? area.target.implicitWidth : 0
    implicitHeight: area.target ? area.target.implicitHeight : 0

    HoverHandler {
        id: hover
    }

    ToolTip {
        objectName: "DisabledToolTip"
        parent: area
        visible: area.showing
        delay: 300
        text: area.toolTip
    }
}
