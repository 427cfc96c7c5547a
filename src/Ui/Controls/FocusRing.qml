import QtQuick
import Quintavel.Ui

// The ring drawn around a control that has the keyboard focus from the keyboard (Tab, Backtab),
// not from a click: a 2-pixel border just inside the control's edges. Put it inside the control
// (its parent) and bind `shown` to the control's visualFocus.
Rectangle {
    id: ring

    property bool shown: false
    // On a control drawn in the accent colour the ring takes the text colour on it instead. (Not
    // `onAccent`: a name of "on" and a capital reads as a signal handler to the QML tools.)
    property bool overAccent: false

    anchors.fill: parent
    anchors.margins: 1
    z: 10
    visible: ring.shown
    color: "transparent"
    radius: 4
    border.width: 2
    border.color: ring.overAccent ? Theme.contentOnColor : Theme.accentPrimary
}
