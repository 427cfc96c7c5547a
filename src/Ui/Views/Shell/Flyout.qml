import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A menu flyout of the main view: a raised panel that closes on Escape or a click outside. The
// owner places it (beside or above the button that opens it); it stays inside the window.
Popup {
    id: flyout

    // Closes the flyout when it turns true (a dialog opened over the window).
    property bool closeWhen: false
    onCloseWhenChanged: {
        if (flyout.closeWhen)
            flyout.close();
    }

    // Escape closes the flyout also when the focus has gone elsewhere (a screen that took it
    // once a journal opened); with the focus inside, the popup's own handling closes it.
    Shortcut {
        sequence: "Escape"
        enabled: flyout.opened
        onActivated: flyout.close()
        onActivatedAmbiguously: flyout.close()
    }

    margins: 8
    padding: 6
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 6
    }
}
