import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The category of a review row: plain text on rows the user may not change; elsewhere a label
// that a tap turns into a box offering the journal's categories, focused with its list open.
// The box writes what is typed to the row; Enter, Escape or the focus leaving the box (not just
// moving within it) take the chosen category and end the edit.
Item {
    id: cell
    objectName: "CategoryCell"

    required property ImportReviewRowViewModel row
    required property ImportReviewViewModel review

    // The category chosen from the list in this edit; "" when none was.
    property string chosen: ""

    signal editEnded(bool byKey)

    Text {
        objectName: "CategoryText"
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        visible: !(cell.row?.isEditable ?? false)
        verticalAlignment: Text.AlignVCenter
        text: cell.row?.category ?? ""
        font.pixelSize: 13
        elide: Text.ElideRight
        color: Theme.contentPrimary
    }

    Rectangle {
        objectName: "CategoryLabel"

        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        visible: (cell.row?.isEditable ?? false) && !(cell.row?.isEditingCategory ?? false)
        radius: 3
        color: labelHover.hovered ? Theme.controlBg : "transparent"

        Text {
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            verticalAlignment: Text.AlignVCenter
            text: cell.row?.category ?? ""
            font.pixelSize: 13
            elide: Text.ElideRight
            color: Theme.contentPrimary
        }
        HoverHandler {
            id: labelHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: {
                if (!cell.row.isEditable)
                    return;
                cell.row.isEditingCategory = true;
                Qt.callLater(cell.focusEditor); // qmllint disable type
            }
        }
    }

    function focusEditor() {
        const box = editor.item as AutoCompleteBox;
        if (box === null)
            return;
        box.textField.forceActiveFocus();
        box.isDropDownOpen = true;
    }

    // Takes the chosen category, if the user chose one, and ends the edit.
    function commit(byKey: bool) {
        const row = cell.row;
        if (row === null || !row.isEditingCategory)
            return;
        const chosen = cell.chosen;
        if (chosen !== "")
            row.category = chosen;
        row.isEditingCategory = false;
        cell.editEnded(byKey);
    }
    function commitByKey() {
        cell.commit(true);
    }
    function commitIfFocusLeft() {
        // Focus that only moved between the box's own parts keeps the edit going.
        const box = editor.item as AutoCompleteBox;
        if (box !== null && box.activeFocus)
            return;
        cell.commit(false);
    }

    Loader {
        id: editor

        anchors.fill: parent
        active: cell.row?.isEditingCategory ?? false
        // Each edit starts with nothing chosen.
        onLoaded: cell.chosen = ""
        sourceComponent: AutoCompleteBox {
            id: box
            objectName: "CategoryEditor"

            // What a loader makes reaches nothing of the file that holds it: the cell is the
            // loader's parent.
            readonly property ReviewCategoryCell owner: box.parent?.parent as ReviewCategoryCell

            text: box.owner?.row?.category ?? ""
            minimumPrefixLength: 0
            textField.font.pixelSize: 13
            textField.leftPadding: 4
            textField.rightPadding: 4
            textField.topPadding: 2
            textField.bottomPadding: 2
            textField.verticalAlignment: TextInput.AlignVCenter
            textField.background: Rectangle {
                color: "transparent"
            }
            populator: ListSuggestions {
                items: box.owner?.review?.availableCategoryNames ?? []
            }
            Connections {
                target: box.textField
                function onTextEdited() {
                    const row = box.owner?.row;
                    if (row)
                        row.category = box.text;
                }
            }
            onItemChosen: item => {
                const owner = box.owner;
                const chosen = AutoCompleteItems.textOf(item);
                if (owner === null)
                    return;
                owner.chosen = chosen;
                if (owner.row !== null)
                    owner.row.category = chosen;
            }
            // Keys the box did not take itself (Enter or Escape with the list closed).
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        || event.key === Qt.Key_Escape) {
                    event.accepted = true;
                    const owner = box.owner;
                    if (owner !== null)
                        Qt.callLater(owner.commitByKey); // qmllint disable type
                }
            }
            onActiveFocusChanged: {
                const owner = box.owner;
                if (!box.activeFocus && owner !== null)
                    Qt.callLater(owner.commitIfFocusLeft); // qmllint disable type
            }
        }
    }
}
