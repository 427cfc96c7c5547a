pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// An editable grid over a list of row items (a model with an `item` role): a header that stays in
// place, one recycled row delegate per visible row, and per column a display template and, for
// editable columns, an editing template (DataGridColumn). The selection, the current cell and
// the edit live in `controller` (DataGridController).
//
// Cell templates are created by a Loader (DataGridCell) that is their context object, so they read
// `row` (the row's item), `rowIndex`, `selected`, `editing`, `column` and `grid` unqualified, or
// typed through their parent, which is that cell; a file that declares them unqualified cannot use
// `pragma ComponentBehavior: Bound`. The row background and details templates read `row` and
// `selected` the same way from their loader (DataGridRowLoader). An editing template may define
// `prepare()` (called when it opens; the default focuses it and selects its text), `commit()`
// (called when the cell edit is committed, to write its value back to the row), `textField` (its
// text box, which gives Tab to the grid too) and `isDropDownOpen` (a press outside the rows then
// leaves the edit open).
//
// Pointer: a press on a cell selects its row and edits the cell; with Control (or Command) it
// toggles the row, with Shift it selects the range from the current row. A press on the handle
// column (`dragHandleColumn`) and a move of more than 5 pixels drags the row; the release on
// another row raises `rowDropped`. A press outside the rows commits the edit. Screens change the
// press and key handling through `previewCellPressed` and `previewKeyPressed`.
FocusScope {
    id: dataGrid

    property alias columns: controller.columns
    property alias model: controller.model
    readonly property DataGridController controller: controller
    readonly property ListView listView: list
    // When set, a click on a sortable header sorts it (ascending first, then the other way);
    // without it the screen sorts on `sortRequested`.
    property DataGridSortModel sortModel: null
    // The sorted column (its header shows the direction), -1 for none.
    property int sortColumn: -1
    property bool sortDescending: false
    property real rowHeight: Theme.listRowHeight
    property real headerHeight: 32
    // Drawn under each row's cells, with `row` and `selected`; the default marks the selection.
    // (A component from its own file: one declared here would be bound to this file's context,
    // which the rows' loaders are not.)
    property Component rowBackground: Qt.createComponent("DataGridSelectionMark.qml")
    // Drawn under the row whose item is `detailsItem`, with `row`.
    property Component rowDetails: null
    property QtObject detailsItem: null
    property int dragHandleColumn: -1
    // A row shown beyond this share (in percent) of the rows asks for more with `nearEnd`.
    property real loadMoreThreshold: 70
    property bool acceptFileDrops: false
    // The row under a running drag (its top edge is marked) and the row under dragged files.
    readonly property int dropTargetRow: pointerState.dropTargetRow
    property int fileDropRow: -1
    // The open editing template, while a cell edits.
    property Item activeEditor: null

    // `press` has row, column, item, modifiers and accepted; accepting it skips the dataGrid's own
    // handling.
    signal previewCellPressed(var press)
    // A key for the dataGrid (not taken by the control that has the focus); accept it to stop the
    // dataGrid's own handling.
    signal previewKeyPressed(var event)
    signal nearEnd(real percent)
    signal sortRequested(int column, bool descending)
    signal rowDropped(QtObject item, int targetRow)
    signal filesDropped(int row, var urls)

    clip: true
    activeFocusOnTab: true

    function pressCell(row: int, column: int, modifiers: int): bool {
        const press = {
            row: row, column: column, modifiers: modifiers,
            item: controller.itemAt(row), accepted: false
        }
        dataGrid.previewCellPressed(press)
        if (press.accepted)
            return true
        if (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
            controller.toggle(row)
            return true
        }
        if (modifiers & Qt.ShiftModifier) {
            controller.selectRange(row)
            return true
        }
        if (controller.isColumnEditable(column)) {
            controller.beginEdit(row, column)
        } else {
            if (controller.currentItem !== press.item || controller.selectedCount !== 1)
                controller.select(row)
            controller.currentColumn = column
        }
        return false
    }

    // A press outside the rows: ends the edit, unless a suggestion list of the editor is open.
    function commitFromOutside() {
        if (dataGrid.isDropDownOpen(dataGrid.activeEditor))
            return
        controller.commitEdit()
    }

    // The members of an editing template that it may leave out are read untyped: a template is
    // any Item.
    function isDropDownOpen(editor) {
        return editor !== null && editor.isDropDownOpen === true
    }

    function commitEditor(editor) {
        if (editor !== null && typeof editor.commit === "function")
            editor.commit()
    }

    function prepareEditor(editor) {
        dataGrid.activeEditor = editor
        // Tab belongs to the grid (the next cell), not to the focus chain.
        editor.activeFocusOnTab = false
        if (editor.textField !== undefined && editor.textField !== null)
            editor.textField.activeFocusOnTab = false
        if (typeof editor.prepare === "function") {
            editor.prepare()
        } else {
            editor.forceActiveFocus()
            if (typeof editor.selectAll === "function")
                editor.selectAll()
        }
    }

    function sortByColumn(column: int) {
        const definition = controller.columns[column]
        if (!definition || definition.sortPath.length === 0)
            return
        const descending = dataGrid.sortColumn === column && !dataGrid.sortDescending
        dataGrid.sortColumn = column
        dataGrid.sortDescending = descending
        dataGrid.sortRequested(column, descending)
        if (dataGrid.sortModel !== null)
            dataGrid.sortModel.sortBy(definition.sortPath, descending)
    }

    function noteRowShown(index: int) {
        const count = controller.rowCount
        if (count > 0 && index / count * 100 > dataGrid.loadMoreThreshold)
            Qt.callLater(dataGrid.postNearEnd, index) // qmllint disable type
    }

    function postNearEnd(index: int) {
        const count = controller.rowCount
        if (count > 0)
            dataGrid.nearEnd(index / count * 100)
    }

    function rowAtY(y: real): int {
        return list.indexAt(list.contentX + 1, y + list.contentY)
    }

    function scrollToRow(row: int) {
        if (row >= 0)
            list.positionViewAtIndex(row, ListView.Contain)
    }

    Keys.onPressed: (event) => {
        event.accepted = false
        dataGrid.previewKeyPressed(event)
        if (event.accepted)
            return
        switch (event.key) {
        case Qt.Key_Escape:
            if (controller.isEditing) {
                controller.cancelEdit()
                dataGrid.forceActiveFocus()
                event.accepted = true
            }
            break
        case Qt.Key_F2:
            controller.beginEditCurrent()
            event.accepted = true
            break
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            if (controller.isEditing) {
                const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                if (!controller.editNextCell(forward)) {
                    controller.commitEdit()
                    dataGrid.forceActiveFocus()
                }
                dataGrid.scrollToRow(controller.currentRow)
                event.accepted = true
            }
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (controller.isEditing) {
                controller.commitEdit()
                dataGrid.forceActiveFocus()
                event.accepted = true
            }
            break
        case Qt.Key_Up:
        case Qt.Key_Down:
            if (!controller.isEditing) {
                controller.moveCurrent(event.key === Qt.Key_Up ? -1 : 1)
                dataGrid.scrollToRow(controller.currentRow)
                event.accepted = true
            }
            break
        }
    }

    DataGridController {
        id: controller

        viewportWidth: list.width
        onCellEditEnding: (commit) => {
            const editor = dataGrid.activeEditor
            dataGrid.activeEditor = null
            if (commit)
                dataGrid.commitEditor(editor)
        }
        // The current row is kept in view (a selection made by the screen, a key, a sort).
        onCurrentChanged: dataGrid.scrollToRow(controller.currentRow)
        onEditingChanged: {
            // Keys go to the dataGrid again once the editor is gone.
            if (!controller.isEditing && dataGrid.activeEditor === null)
                dataGrid.forceActiveFocus()
        }
    }

    QtObject {
        id: pointerState

        property int dropTargetRow: -1
    }

    // The header: it stays in place and follows the rows' horizontal scroll.
    Rectangle {
        id: header
        objectName: "GridHeader"

        width: parent.width
        height: dataGrid.headerHeight
        color: Theme.surfaceRaised
        clip: true
        z: 2

        MouseArea {
            // A press on the header's empty part ends the edit like one below the rows.
            anchors.fill: parent
            onPressed: dataGrid.commitFromOutside()
        }

        Item {
            x: -list.contentX
            width: controller.totalWidth
            height: parent.height

            Repeater {
                model: controller.columns

                Item {
                    id: headerCell

                    required property DataGridColumn modelData
                    required property int index
                    readonly property bool sorted: dataGrid.sortColumn === headerCell.index

                    objectName: "Header_" + headerCell.index
                    x: controller.widths.length > 0 ? controller.columnX(headerCell.index) : 0
                    width: controller.widths.length > headerCell.index
                           ? controller.widths[headerCell.index] : 0
                    height: parent.height

                    MouseArea {
                        objectName: "HeaderPress"
                        anchors.fill: parent
                        hoverEnabled: headerCell.modelData.headerToolTip.length > 0
                        onPressed: dataGrid.commitFromOutside()
                        onClicked: dataGrid.sortByColumn(headerCell.index)
                        ToolTip.visible: containsMouse && headerCell.modelData.headerToolTip.length > 0
                        ToolTip.text: headerCell.modelData.headerToolTip
                        ToolTip.delay: 600
                    }

                    Text {
                        objectName: "HeaderText"
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        visible: headerCell.modelData.headerIcon.length === 0
                        text: headerCell.modelData.header
                              + (headerCell.sorted ? (dataGrid.sortDescending ? " ▾" : " ▴") : "")
                        color: Theme.contentSecondary
                        font.weight: Font.DemiBold
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: headerCell.modelData.star || headerCell.width > 60
                                             ? Text.AlignLeft : Text.AlignHCenter
                        elide: Text.ElideRight
                    }

                    Text {
                        anchors.centerIn: parent
                        visible: headerCell.modelData.headerIcon.length > 0
                        text: headerCell.modelData.headerIcon.length > 0
                              ? MaterialIcons.glyph(headerCell.modelData.headerIcon) : ""
                        font.family: MaterialIcons.fontFamily
                        font.pixelSize: 14
                        color: Theme.contentMuted
                    }

                    // The resize grip on the right edge.
                    MouseArea {
                        id: grip
                        objectName: "ResizeGrip"

                        property real startX: 0
                        property real startWidth: 0

                        visible: headerCell.modelData.canUserResize
                        width: 6
                        height: parent.height
                        anchors.right: parent.right
                        z: 1
                        cursorShape: Qt.SplitHCursor
                        preventStealing: true
                        onPressed: (mouse) => {
                            grip.startX = grip.mapToItem(header, mouse.x, 0).x
                            grip.startWidth = headerCell.width
                        }
                        onPositionChanged: (mouse) => {
                            const x = grip.mapToItem(header, mouse.x, 0).x
                            controller.resizeColumn(headerCell.index, grip.startWidth + x - grip.startX)
                        }
                    }

                    Rectangle {
                        anchors.right: parent.right
                        width: 1
                        height: parent.height
                        color: Theme.borderSubtle
                    }
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }

    // Presses on the space below the last row end the edit (the list itself takes no presses).
    MouseArea {
        objectName: "EmptySpace"
        anchors.fill: list
        onPressed: dataGrid.commitFromOutside()
    }

    ListView {
        id: list
        objectName: "GridRows"

        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: controller.model
        // No flicking: a press and move on a row drags it instead; the wheel and the scroll bars
        // scroll.
        interactive: false
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: Math.max(width, controller.totalWidth)
        ScrollBar.vertical: ScrollBar { objectName: "VerticalScrollBar" }
        ScrollBar.horizontal: ScrollBar { }

        WheelHandler {
            onWheel: (event) => {
                const dy = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y
                const bottom = Math.max(0, list.contentHeight - list.height)
                list.contentY = Math.max(list.originY, Math.min(list.originY + bottom,
                                                               list.contentY - dy))
                const dx = event.angleDelta.x !== 0 ? event.angleDelta.x : event.pixelDelta.x
                if (dx !== 0)
                    list.contentX = Math.max(0, Math.min(list.contentWidth - list.width,
                                                         list.contentX - dx))
            }
        }

        delegate: Item {
            id: rowItem

            required property int index
            required property QtObject item
            // What the templates see: the item, kept when it goes away (a removed row whose item
            // is destroyed later, or a pooled delegate) so that their bindings do not run against
            // null; a `var` is not cleared when its object is destroyed.
            property var row: null
            readonly property bool selected: controller.selectionRevision >= 0
                                             && controller.isSelected(rowItem.item)
            readonly property bool showsDetails: dataGrid.rowDetails !== null && rowItem.item !== null
                                                 && dataGrid.detailsItem === rowItem.item

            objectName: "GridRow"
            width: list.contentWidth
            height: dataGrid.rowHeight + (details.item !== null ? details.height : 0)

            onItemChanged: {
                if (rowItem.item !== null)
                    rowItem.row = rowItem.item
            }
            Component.onCompleted: {
                rowItem.row = rowItem.item
                dataGrid.noteRowShown(rowItem.index)
            }
            ListView.onReused: dataGrid.noteRowShown(rowItem.index)

            DataGridRowLoader {
                objectName: "RowBackground"

                row: rowItem.row
                selected: rowItem.selected

                width: parent.width
                height: dataGrid.rowHeight
                sourceComponent: dataGrid.rowBackground
            }

            MouseArea {
                id: rowPointer
                objectName: "RowPointer"

                property bool dragCandidate: false
                property bool dragging: false
                property point pressPoint

                width: parent.width
                height: dataGrid.rowHeight
                cursorShape: rowPointer.dragging ? Qt.DragMoveCursor : Qt.ArrowCursor
                onPressed: (mouse) => {
                    // Everything is read through this row's context before the focus moves:
                    // taking the focus can end an edit, whose save can remake the rows and take
                    // this one's context with them.
                    const grid = dataGrid
                    const rows = controller
                    const index = rowItem.index
                    const item = rowItem.item
                    const pointer = rowPointer
                    const point = rowPointer.mapToItem(dataGrid, mouse.x, mouse.y)
                    const column = controller.columnAt(mouse.x)
                    const modifiers = mouse.modifiers
                    pointer.dragCandidate = false
                    pointer.dragging = false
                    grid.forceActiveFocus()
                    if (column >= 0 && column === grid.dragHandleColumn
                            && modifiers === Qt.NoModifier) {
                        pointer.dragCandidate = true
                        pointer.pressPoint = point
                        if (rows.currentItem !== item || rows.selectedCount !== 1)
                            rows.select(index)
                        return
                    }
                    if (column < 0) {
                        grid.commitFromOutside()
                        return
                    }
                    grid.pressCell(index, column, modifiers)
                }
                onPositionChanged: (mouse) => {
                    if (!rowPointer.dragCandidate)
                        return
                    const point = rowPointer.mapToItem(dataGrid, mouse.x, mouse.y)
                    if (!rowPointer.dragging && (Math.abs(point.x - rowPointer.pressPoint.x) > 5
                                                 || Math.abs(point.y - rowPointer.pressPoint.y) > 5))
                        rowPointer.dragging = true
                    if (rowPointer.dragging) {
                        const target = dataGrid.rowAtY(point.y - list.y)
                        pointerState.dropTargetRow = target === rowItem.index ? -1 : target
                    }
                }
                onReleased: (mouse) => {
                    const wasDragging = rowPointer.dragging
                    rowPointer.dragCandidate = false
                    rowPointer.dragging = false
                    pointerState.dropTargetRow = -1
                    if (!wasDragging)
                        return
                    const point = rowPointer.mapToItem(dataGrid, mouse.x, mouse.y)
                    const target = dataGrid.rowAtY(point.y - list.y)
                    if (target >= 0 && target !== rowItem.index)
                        dataGrid.rowDropped(rowItem.item, target)
                }
                onCanceled: {
                    rowPointer.dragCandidate = false
                    rowPointer.dragging = false
                    pointerState.dropTargetRow = -1
                }
            }

            Repeater {
                model: controller.columns

                DataGridCell {
                    id: cell

                    column: cell.modelData
                    columnIndex: cell.index
                    row: rowItem.row
                    rowIndex: rowItem.index
                    selected: rowItem.selected
                    editing: rowItem.item !== null
                        && controller.editingItem === rowItem.item
                        && controller.editingColumn === cell.index
                    grid: dataGrid

                    objectName: "Cell_" + cell.index
                    x: controller.widths.length > 0 ? controller.columnX(cell.index) : 0
                    width: controller.widths.length > cell.index ? controller.widths[cell.index] : 0
                    height: dataGrid.rowHeight
                    clip: true
                    sourceComponent: cell.editing && cell.modelData.editor !== null
                                     ? cell.modelData.editor : cell.modelData.display
                    onLoaded: {
                        if (cell.editing)
                            dataGrid.prepareEditor(cell.item)
                    }
                }
            }

            // The horizontal dataGrid line.
            Rectangle {
                y: dataGrid.rowHeight - 1
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }

            // The mark of the row a dragged row would land on: a line along its top.
            Rectangle {
                objectName: "DropTargetMark"
                visible: pointerState.dropTargetRow === rowItem.index
                width: parent.width
                height: 2
                color: Theme.accentSecondary
            }

            // The frame of the row that dragged files would be attached to.
            Rectangle {
                objectName: "FileDropMark"
                visible: dataGrid.fileDropRow === rowItem.index
                width: parent.width
                height: dataGrid.rowHeight
                color: "transparent"
                border.width: 2
                border.color: "#F2C200"
            }

            DataGridRowLoader {
                id: details
                objectName: "RowDetails"

                row: rowItem.row

                y: dataGrid.rowHeight
                width: parent.width
                active: rowItem.showsDetails
                sourceComponent: dataGrid.rowDetails
            }
        }
    }

    DropArea {
        objectName: "FileDropArea"
        anchors.fill: list
        enabled: dataGrid.acceptFileDrops
        onEntered: (drag) => {
            drag.accept(Qt.CopyAction)
            dataGrid.fileDropRow = dataGrid.rowAtY(drag.y)
        }
        onPositionChanged: (drag) => { dataGrid.fileDropRow = dataGrid.rowAtY(drag.y) }
        onExited: dataGrid.fileDropRow = -1
        onDropped: (drop) => {
            const row = dataGrid.rowAtY(drop.y)
            dataGrid.fileDropRow = -1
            drop.accept(Qt.CopyAction)
            dataGrid.filesDropped(row, drop.hasUrls ? drop.urls : [])
        }
    }
}
