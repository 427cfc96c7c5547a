import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The payee or memo of a review row: a label, and on rows the user may change a text box in its
// place once the label is tapped. The box writes every change to the row as it is typed; Enter,
// Escape and leaving the box end the edit and keep the text.
Item {
    id: cell

    required property string field
    required property ImportReviewRowViewModel row
    property string text: ""
    property bool editing: false

    signal editRequested
    signal edited(string value)
    // `byKey`: Enter or Escape ended it (else the focus left the box).
    signal editEnded(bool byKey)

    objectName: cell.field + "Cell"

    Rectangle {
        id: label
        objectName: cell.field + "Label"

        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        visible: !cell.editing
        radius: 3
        color: cell.row?.isEditable && labelHover.hovered ? Theme.controlBg : "transparent"

        Text {
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            verticalAlignment: Text.AlignVCenter
            text: cell.text
            font.pixelSize: 13
            elide: Text.ElideRight
            color: Theme.contentPrimary
        }
        HoverHandler {
            id: labelHover
            cursorShape: cell.row?.isEditable ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        TapHandler {
            onTapped: {
                if (!cell.row.isEditable)
                    return;
                cell.editRequested();
                // Once the box is there (after this tap), it takes the keys.
                Qt.callLater(cell.focusEditor); // qmllint disable type
            }
        }
    }

    function focusEditor() {
        const box = editor.item as TextField;
        if (box !== null)
            box.forceActiveFocus();
    }

    Loader {
        id: editor

        anchors.fill: parent
        active: cell.editing
        sourceComponent: TextField {
            id: box

            // What a loader makes reaches nothing of the file that holds it: the cell is the
            // loader's parent.
            readonly property ReviewTextCell owner: box.parent?.parent as ReviewTextCell

            objectName: (box.owner?.field ?? "") + "Editor"

            text: box.owner?.text ?? ""
            font.pixelSize: 13
            leftPadding: 4
            rightPadding: 4
            topPadding: 2
            bottomPadding: 2
            verticalAlignment: TextInput.AlignVCenter
            background: Rectangle {
                color: "transparent"
            }
            onTextEdited: box.owner?.edited(box.text)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        || event.key === Qt.Key_Escape) {
                    // Not passed on: the page must not go on to the next account.
                    event.accepted = true;
                    const owner = box.owner;
                    if (owner !== null)
                        Qt.callLater(owner.finishByKey); // qmllint disable type
                }
            }
            onActiveFocusChanged: {
                const owner = box.owner;
                if (!box.activeFocus && owner !== null && owner.editing)
                    Qt.callLater(owner.endIfUnfocused); // qmllint disable type
            }
        }
    }

    function finishByKey() {
        if (cell.editing)
            cell.editEnded(true);
    }
    function endIfUnfocused() {
        const box = editor.item as TextField;
        if (cell.editing && !(box !== null && box.activeFocus))
            cell.editEnded(false);
    }
}
