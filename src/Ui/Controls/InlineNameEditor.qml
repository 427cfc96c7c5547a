import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The name box of a row renamed in place (plan groups and categories, accounts). Shown while the
// row is being edited; it then takes the focus with its whole text selected. Every keystroke goes
// into the row's name; Enter saves the trimmed text, Escape gives up, and leaving the box (Tab, a
// click elsewhere) saves too. A blank text gives up instead of saving. What saving means is the
// row's business (RowEditing).
TextField {
    id: root

    // The row whose name this box edits (a renameable row, see RowEditing), its name and whether
    // it is being edited: the row that shows the box binds them and writes `nameEdited` back.
    property QtObject row: null
    property string name
    property bool rowEditing: false
    readonly property bool editing: root.row !== null && root.rowEditing

    signal nameEdited(string name)

    function takeFocus() {
        if (!root.visible)
            return;
        root.forceActiveFocus();
        root.selectAll();
    }

    visible: root.editing

    // A timer rather than Qt.callLater: it dies with the box, so a box removed meanwhile is not
    // called.
    Timer {
        id: focusTimer

        interval: 0
        onTriggered: root.takeFocus()
    }

    text: root.row !== null ? root.name : ""
    selectByMouse: true
    onTextEdited: {
        if (root.row !== null)
            root.nameEdited(root.text);
    }
    // After the layout that showing the box causes, so the focus lands on a placed box.
    onVisibleChanged: {
        if (root.visible)
            focusTimer.start();
    }
    Component.onCompleted: {
        if (root.visible)
            focusTimer.start();
    }
    onActiveFocusChanged: {
        if (!root.activeFocus && root.row !== null)
            RowEditing.commitIfEditing(root.row, root.text);
    }
    Keys.onReturnPressed: event => {
        event.accepted = true;
        RowEditing.commit(root.row, root.text);
    }
    Keys.onEnterPressed: event => {
        event.accepted = true;
        RowEditing.commit(root.row, root.text);
    }
    Keys.onEscapePressed: event => {
        event.accepted = true;
        RowEditing.cancel(root.row);
    }
}
