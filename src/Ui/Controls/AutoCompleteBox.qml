pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A text box that offers suggestions in a drop-down under it. The rows come from `populator`,
// asked after every edit of the text that is at least `minimumPrefixLength` long (0: also for an
// empty text), and are shown as the populator gives them: the box filters nothing itself.
//
// Keys while the drop-down is open: Down and Up move the selection (past either end to no
// selection, and on from there), the text showing the selected row; Enter chooses the selected
// row; Escape closes the drop-down and restores the typed text; Tab closes it and goes on. Down
// opens a closed drop-down.
// A derived box handles keys first through `previewKeyPressed` (setting `event.accepted`).
FocusScope {
    id: root

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    readonly property alias textField: field
    property AutoCompletePopulator populator: null
    property int minimumPrefixLength: 1
    property bool isDropDownOpen: false
    readonly property var items: controller.items
    property int selectedIndex: -1
    readonly property var selectedItem: selectedIndex >= 0 && selectedIndex < items.length
                                        ? items[selectedIndex] : undefined
    // Draws one row; gets `modelData` (the row) and `index`. The default shows the row's text.
    property Component itemDelegate: defaultDelegate

    // A key press while the box has focus, before the box's own handling.
    signal previewKeyPressed(var event)
    // The user chose a row (Enter or a click); the text is already the row's.
    signal itemChosen(var item)

    // The text the user typed, which Escape and a move back to no selection restore.
    property string searchText: ""
    // Set while rows that just arrived open the drop-down (which then asks for nothing more).
    property bool showingRows: false
    // Whether rows still on their way may open the drop-down: asked for by an edit or an opening,
    // and no longer once the list closed (Enter, Escape, Tab), so the list does not come back.
    property bool rowsWanted: false

    implicitWidth: field.implicitWidth
    implicitHeight: field.implicitHeight

    function populateFor(text: string) {
        root.searchText = text
        if (text.length >= root.minimumPrefixLength) {
            root.rowsWanted = true
            controller.populate(text)
        } else {
            controller.clear()
            root.isDropDownOpen = false
        }
    }

    function showRow(index: int) {
        root.selectedIndex = index
        field.text = index >= 0 ? AutoCompleteItems.textOf(root.items[index])
                                : root.searchText
    }

    function choose(index: int) {
        root.showRow(index)
        root.searchText = field.text
        root.isDropDownOpen = false
        if (index >= 0)
            root.itemChosen(root.items[index])
    }

    function handleKey(event: var) {
        event.accepted = false
        root.previewKeyPressed(event)
        if (event.accepted)
            return
        const count = root.items.length
        switch (event.key) {
        case Qt.Key_Down:
            if (!root.isDropDownOpen) {
                root.isDropDownOpen = true
            } else if (count > 0) {
                root.showRow(root.selectedIndex + 1 >= count ? -1 : root.selectedIndex + 1)
            }
            event.accepted = true
            break
        case Qt.Key_Up:
            if (root.isDropDownOpen && count > 0) {
                root.showRow(root.selectedIndex - 1 < -1 ? count - 1 : root.selectedIndex - 1)
                event.accepted = true
            }
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (root.isDropDownOpen) {
                root.choose(root.selectedIndex)
                event.accepted = true
            }
            break
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            // The focus moves on: the list closes and the key goes on to whoever moves it.
            if (root.isDropDownOpen) {
                root.searchText = field.text
                root.isDropDownOpen = false
            }
            break
        case Qt.Key_Escape:
            if (root.isDropDownOpen) {
                root.showRow(-1)
                root.isDropDownOpen = false
                event.accepted = true
            }
            break
        }
    }

    onIsDropDownOpenChanged: {
        if (root.isDropDownOpen) {
            // While the list is closed the box shows what stands typed (an edit may open it on a
            // payee the record already has): that is the text a move back to no row restores.
            root.searchText = field.text
            // Opened from outside (a key, the register's edit start): ask for the rows.
            if (!root.showingRows && field.text.length >= root.minimumPrefixLength) {
                root.rowsWanted = true
                controller.populate(field.text)
            }
            if (root.items.length > 0)
                dropDown.open()
        } else {
            root.rowsWanted = false
            root.selectedIndex = -1
            dropDown.close()
        }
    }
    onPopulatorChanged: {
        if (root.isDropDownOpen)
            controller.populate(field.text)
    }

    AutoCompleteBoxController {
        id: controller

        populator: root.populator
        onPopulated: {
            // Rows for a newer text can arrive after a row was chosen with the keys: the choice
            // stays while the new rows still hold it.
            const chosen = root.selectedItem !== undefined ? AutoCompleteItems.textOf(root.selectedItem) : ""
            root.selectedIndex = -1
            if (chosen.length > 0 && chosen === field.text) {
                for (let i = 0; i < root.items.length; ++i) {
                    if (AutoCompleteItems.textOf(root.items[i]) === chosen) {
                        root.selectedIndex = i
                        break
                    }
                }
            }
            if (root.items.length > 0 && root.rowsWanted
                    && (field.activeFocus || root.isDropDownOpen)) {
                root.showingRows = true
                root.isDropDownOpen = true
                root.showingRows = false
                dropDown.open()
            } else {
                dropDown.close()
            }
        }
    }

    TextField {
        id: field
        objectName: "TextBox"

        anchors.fill: parent
        focus: true
        onTextEdited: root.populateFor(field.text)
        Keys.onPressed: (event) => root.handleKey(event)
    }

    Component {
        id: defaultDelegate

        Text {
            required property var modelData
            required property int index

            width: ListView.view ? ListView.view.width : implicitWidth
            height: Math.max(implicitHeight, 28)
            leftPadding: 8
            rightPadding: 8
            text: AutoCompleteItems.textOf(modelData)
            color: root.palette.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    Popup {
        id: dropDown
        objectName: "DropDown"

        y: root.height
        width: root.width
        padding: 1
        closePolicy: Popup.CloseOnPressOutsideParent
        onClosed: root.isDropDownOpen = false

        background: Rectangle {
            color: root.palette.base
            border.color: root.palette.mid
            border.width: 1
            radius: 4
        }

        ListView {
            id: list
            objectName: "DropDownList"

            width: dropDown.availableWidth
            implicitHeight: Math.min(contentHeight, 320)
            clip: true
            model: root.items
            currentIndex: root.selectedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            delegate: root.itemDelegate

            // The selected row's mark, under the rows.
            Rectangle {
                parent: list.contentItem
                z: -1
                x: 0
                y: list.currentItem ? list.currentItem.y : 0
                width: list.width
                height: list.currentItem ? list.currentItem.height : 0
                visible: list.currentItem !== null
                color: root.palette.highlight
                opacity: 0.35
            }

            MouseArea {
                id: pointer

                readonly property int hoveredIndex: containsMouse
                    ? list.indexAt(mouseX + list.contentX, mouseY + list.contentY) : -1

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: hoveredIndex >= 0
                             && AutoCompleteItems.isHitTestable(root.items[hoveredIndex])
                             ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: (mouse) => {
                    const index = list.indexAt(mouse.x + list.contentX, mouse.y + list.contentY)
                    // Header and hint rows cannot be chosen with the pointer.
                    if (index >= 0 && AutoCompleteItems.isHitTestable(root.items[index]))
                        root.choose(index)
                }
            }
        }
    }
}
