import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The register of the desktop and tablet layouts: the toolbar and search box, the filter bar,
// the error, filter and delete banners, and the records grid with its split editor. What the
// grid's presses, keys, drops and scrolling do to the register is RecordsGridBehavior's.
//
// No `pragma ComponentBehavior: Bound`: the grid's cells load the templates below.
Item {
    id: root

    property RecordsViewModel viewModel

    // The header arrow shows the register's sort, also for a grid made after it was chosen
    // (another layout width, a journal switch).
    function showSort() {
        const column = root.viewModel ? root.viewModel.sortColumn : ""
        let index = 4
        for (let i = 0; i < recordGrid.columns.length && column.length > 0; ++i) {
            if (recordGrid.columns[i].sortPath === column) {
                index = i
                break
            }
        }
        recordGrid.sortColumn = index
        recordGrid.sortDescending = column.length === 0 || !root.viewModel.sortAscending
    }

    Component.onCompleted: root.showSort()

    // Where the row to keep stood, from the top of the rows' viewport.
    property real keptRowOffset: 0

    // Before a reload's rows come in: the row under the pointer, else the selected row when it
    // is shown, else the top row, is the one to keep where it is.
    function holdRowInPlace() {
        const list = recordGrid.listView
        let index = -1
        if (gridPointer.hovered)
            index = recordGrid.rowAtY(gridPointer.point.position.y - list.y)
        const current = recordGrid.controller.currentRow
        if (index < 0 && current >= 0) {
            const shown = list.itemAtIndex(current)
            if (shown !== null && shown.y + shown.height > list.contentY
                    && shown.y < list.contentY + list.height)
                index = current
        }
        if (index < 0)
            index = list.indexAt(list.contentX + 1, list.contentY + 1)
        const item = index >= 0 ? list.itemAtIndex(index) : null
        if (item === null)
            return
        root.keptRowOffset = item.y - list.contentY
        root.viewModel.keepRowInPlace(recordGrid.controller.itemAt(index))
    }

    // The new rows are laid out at once (not at the next frame), so that a press meets the rows
    // as they are shown; the kept row goes back to where it stood.
    function rowsRemade(keptRow: int) {
        const list = recordGrid.listView
        list.forceLayout()
        if (keptRow < 0)
            return
        list.positionViewAtIndex(keptRow, ListView.Beginning)
        const item = list.itemAtIndex(keptRow)
        if (item === null)
            return
        const bottom = Math.max(list.originY, list.originY + list.contentHeight - list.height)
        list.contentY = Math.max(list.originY, Math.min(bottom, item.y - root.keptRowOffset))
    }

    Connections {
        target: root.viewModel
        function onSortColumnChanged() { root.showSort() }
        function onSortAscendingChanged() { root.showSort() }
        function onRowsAboutToBeRemade(keepsPlace: bool) {
            if (keepsPlace)
                root.holdRowInPlace()
        }
        function onRowsRemade(keptRow: int) { root.rowsRemade(keptRow) }
    }

    RecordsGridBehavior {
        id: behavior

        viewModel: root.viewModel
        view: root
        grid: recordGrid.controller
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. Header bar: toolbar and search box.
        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            Layout.preferredHeight: 70

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8

                Button {
                    objectName: "AddButton"
                    text: "+ Add"
                    enabled: root.viewModel.addRecordCommand.canExecute
                    onClicked: root.viewModel.addRecordCommand.execute()
                    palette.button: Theme.positive
                    palette.buttonText: Theme.contentOnColor
                }

                RecordIconButton {
                    objectName: "AttachmentsButton"
                    iconName: "Paperclip"
                    toolTip: "Attachments"
                    enabled: root.viewModel.showAttachmentsCommand.canExecute
                    onClicked: root.viewModel.showAttachmentsCommand.execute()
                }

                RecordIconButton {
                    objectName: "DeleteButton"
                    iconName: "TrashCanOutline"
                    iconColor: root.viewModel.hasPendingDelete ? Theme.destructive : Theme.contentMuted
                    toolTip: "Delete selected records (Del)"
                    enabled: root.viewModel.hasSelectedRecords
                    onClicked: root.viewModel.toolbarDeleteCommand.execute()
                }

                RecordIconButton {
                    objectName: "RenameButton"
                    iconName: "FindReplace"
                    toolTip: "Bulk find and replace"
                    enabled: root.viewModel.showRenameCommand.canExecute
                    onClicked: root.viewModel.showRenameCommand.execute()
                }

                RecordIconButton {
                    objectName: "BothSidesButton"
                    iconName: "Numeric2BoxMultipleOutline"
                    toolTip: "Show both sides of transfer"
                    enabled: root.viewModel.canShowBothSides
                    onClicked: root.viewModel.filterToTransferCommand.execute(root.viewModel.selectedRecord)
                }

                RecordIconButton {
                    objectName: "SplitButton"
                    iconName: "CallSplit"
                    toolTip: "Split selected record across categories"
                    enabled: root.viewModel.selectedRecord === null
                             || root.viewModel.selectedRecord.enterSplitModeCommand.canExecute
                    onClicked: behavior.enterSplitModeOfSelected()
                }

                RecordIconButton {
                    objectName: "TransferButton"
                    iconName: "SwapHorizontal"
                    toolTip: "Record selected as a transfer"
                    enabled: root.viewModel.selectedRecord === null
                             || root.viewModel.selectedRecord.makeTransferCommand.canExecute
                    onClicked: behavior.makeTransferOfSelected()
                }

                Item { Layout.fillWidth: true }

                TextField {
                    objectName: "SearchBox"
                    Layout.preferredWidth: 200
                    Layout.alignment: Qt.AlignVCenter
                    placeholderText: "Search..."
                    text: root.viewModel.filterText
                    onTextEdited: root.viewModel.filterText = text
                }
            }
        }

        // 2. Filter bar.
        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar
        }

        // 3. Error bar.
        ErrorBar {
            objectName: "ErrorBar"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        // 4. Filter banner.
        Rectangle {
            objectName: "FilterBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: filterRow.implicitHeight + 8
            visible: root.viewModel.filterBannerText.length > 0
            color: Theme.surfaceRaised

            RowLayout {
                id: filterRow

                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8

                Text {
                    objectName: "FilterBannerText"
                    Layout.fillWidth: true
                    text: root.viewModel.filterBannerText
                    color: Theme.contentSecondary
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter

                    HoverHandler { id: bannerHover }
                    ToolTip.visible: bannerHover.hovered && root.viewModel.filterBannerTooltip.length > 0
                    ToolTip.text: root.viewModel.filterBannerTooltip
                }

                RecordIconButton {
                    objectName: "ClearFilterButton"
                    iconName: "Close"
                    iconSize: 14
                    toolTip: "Clear all filters"
                    onClicked: root.viewModel.clearFilterCommand.execute()
                }
            }
        }

        // 5. Delete banner.
        Rectangle {
            objectName: "DeleteBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: deleteRow.implicitHeight + 8
            visible: root.viewModel.showDeleteBanner
            color: Theme.deleteBannerBg

            RowLayout {
                id: deleteRow

                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8

                Text {
                    objectName: "DeleteBannerText"
                    text: root.viewModel.deleteBannerText
                    color: Theme.contentOnColor
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                }

                Text {
                    objectName: "DeleteBannerHint"
                    Layout.fillWidth: true
                    text: "- Press Delete to confirm, Esc to cancel"
                    color: Theme.deleteBannerFgMuted
                    font.pixelSize: 12
                    verticalAlignment: Text.AlignVCenter
                }

                Button {
                    objectName: "CancelDeleteButton"
                    text: "Cancel"
                    flat: true
                    onClicked: root.viewModel.cancelPendingDeleteCommand.execute()
                }
            }
        }

        // 6. The records.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Where the pointer is over the rows (a reload keeps the row under it in place).
            HoverHandler {
                id: gridPointer
            }

            DataGrid {
                id: recordGrid
                objectName: "RecordGrid"

                // The templates below reach the grid's behaviour through their cell's grid: a
                // template cannot read this file's ids.
                readonly property RecordsGridBehavior registerBehavior: behavior

                anchors.fill: parent
                model: root.viewModel.records
                // The register's own order (newest first) until root.showSort says otherwise.
                sortColumn: 4
                sortDescending: true
                dragHandleColumn: 0
                acceptFileDrops: true
                focus: true
                rowDetails: splitEditor
                detailsItem: behavior.detailsItem
                rowBackground: rowBackgroundTemplate
                columns: [
                    DataGridColumn {
                        width: 24
                        canUserResize: false
                        readOnly: true
                        display: dragHandleTemplate
                    },
                    DataGridColumn {
                        width: 24
                        readOnly: true
                        display: statusDotTemplate
                    },
                    DataGridColumn {
                        headerIcon: "LinkVariant"
                        width: 24
                        canUserResize: false
                        readOnly: true
                        display: linkedTemplate
                    },
                    DataGridColumn {
                        headerIcon: "Paperclip"
                        width: 24
                        canUserResize: false
                        readOnly: true
                        display: attachmentsTemplate
                    },
                    DataGridColumn {
                        header: "Date"
                        width: 140
                        sortPath: "Date"
                        display: Component { RecordCellText { text: cell?.row?.dateText ?? "" } }
                        editor: dateEditor
                    },
                    DataGridColumn {
                        header: "Payee"
                        star: true
                        sortPath: "Payee"
                        display: Component { RecordCellText { text: cell?.row?.payee ?? "" } }
                        editor: payeeEditor
                    },
                    DataGridColumn {
                        header: "Memo"
                        star: true
                        sortPath: "Memo"
                        display: Component { RecordCellText { text: cell?.row?.memo ?? "" } }
                        editor: memoEditor
                    },
                    DataGridColumn {
                        header: "Account"
                        star: true
                        sortPath: "Account"
                        display: Component { RecordCellText { text: cell?.row?.accountName ?? "" } }
                        editor: accountEditor
                    },
                    DataGridColumn {
                        header: "Category"
                        star: true
                        minWidth: 150
                        sortPath: "Category"
                        display: categoryCell
                        editor: categoryEditor
                    },
                    DataGridColumn {
                        header: "Amount"
                        width: 100
                        sortPath: "Amount"
                        display: Component {
                            RecordCellText {
                                text: RecordFormat.amount(cell?.row?.amount)
                                color: cell?.row?.isOutflow ? Theme.destructiveLight : Theme.contentPrimary
                                horizontalAlignment: Text.AlignRight
                            }
                        }
                        editor: amountEditor
                    },
                    DataGridColumn {
                        headerToolTip: "Currency"
                        width: 52
                        minWidth: 48
                        sortPath: "Currency"
                        display: Component { RecordCellText { text: cell?.row?.currency ?? "" } }
                        editor: currencyEditor
                    },
                    DataGridColumn {
                        header: "Balance"
                        width: 100
                        readOnly: true
                        display: Component {
                            RecordCellText {
                                text: RecordFormat.amount(cell?.row?.runningBalance)
                                horizontalAlignment: Text.AlignRight
                            }
                        }
                    }
                ]

                onPreviewCellPressed: (press) => {
                    press.accepted = behavior.cellPressed(press.row, press.column, press.modifiers)
                }
                onPreviewKeyPressed: (event) => {
                    event.accepted = behavior.keyPressed(event.key, behavior.isTextField(recordGrid.Window.activeFocusItem))
                }
                onNearEnd: (percent) => behavior.nearEnd(percent)
                onSortRequested: (column, descending) => {
                    behavior.sortBy(recordGrid.columns[column].sortPath, descending)
                }
                onRowDropped: (item, target) => behavior.rowDropped(item, target)
                onFilesDropped: (row, urls) => behavior.filesDropped(row, urls)
            }

            ProgressBar {
                objectName: "LoadingBar"
                width: parent.width
                indeterminate: true
                visible: root.viewModel.isLoading
            }

            SavingIndicator {
                anchors.fill: parent
                isSaving: root.viewModel.isSaving
            }
        }
    }

    // 7. Bulk rename panel, over everything while open.
    BulkRenamePanel {
        objectName: "RenamePanel"
        anchors.fill: parent
        z: 10
        visible: root.viewModel.isRenameVisible
        dialog: root.viewModel.bulkRename
    }

    // Templates of the grid's cells: each reads its row (and whether it edits or is selected)
    // from its cell, `(parent as DataGridCell)`, or from its row's loader.

    Component {
        id: rowBackgroundTemplate

        Rectangle {
            id: rowBackground

            readonly property DataGridRowLoader loader: parent as DataGridRowLoader

            objectName: rowBackground.loader?.row?.isPendingDelete ? "pendingDelete" : "row"
            color: rowBackground.loader?.row?.isPendingDelete ? Theme.deleteRowHighlight
                 : rowBackground.loader?.selected ? Theme.selectedRowHighlight : "transparent"
        }
    }

    Component {
        id: dragHandleTemplate

        Item {
            Text {
                anchors.centerIn: parent
                text: MaterialIcons.glyph("DragVertical")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 16
                color: Theme.contentMuted
            }
        }
    }

    Component {
        id: statusDotTemplate

        Item {
            id: statusDot
            objectName: "StatusDot"

            readonly property DataGridCell cell: parent as DataGridCell

            HoverHandler { id: statusHover; cursorShape: Qt.PointingHandCursor }
            ToolTip.visible: statusHover.hovered
            ToolTip.text: RecordFormat.statusTooltip(statusDot.cell?.row?.status ?? 0)
            ToolTip.delay: 600

            Rectangle {
                anchors.centerIn: parent
                width: 12
                height: 12
                radius: 6
                color: statusDot.cell?.row?.status === 2 ? Theme.statusCleared
                     : statusDot.cell?.row?.status === 1 ? Theme.statusPending : Theme.statusNew
                border.width: 1
                border.color: "#000000"
            }
        }
    }

    Component {
        id: linkedTemplate

        Item {
            id: linked

            readonly property DataGridCell cell: parent as DataGridCell

            Text {
                anchors.centerIn: parent
                visible: !!(linked.cell?.row?.isLinked)
                text: MaterialIcons.glyph("LinkVariant")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 14
                color: Theme.contentMuted
                HoverHandler { id: linkHover }
                ToolTip.visible: linkHover.hovered
                ToolTip.text: "Linked to bank import"
            }
        }
    }

    Component {
        id: attachmentsTemplate

        Item {
            id: attachments

            readonly property DataGridCell cell: parent as DataGridCell

            RecordIconButton {
                objectName: "RowAttachmentsButton"
                anchors.centerIn: parent
                visible: !!(attachments.cell?.row?.hasAttachment)
                iconName: "Paperclip"
                iconSize: 14
                toolTip: "View attachments"
                onClicked: attachments.cell.row.showAttachmentsCommand.execute()
            }
        }
    }

    Component {
        id: categoryCell

        Item {
            id: category
            objectName: "CategoryCell"

            readonly property DataGridCell cell: parent as DataGridCell
            readonly property var row: category.cell?.row ?? null
            // The grid, untyped: its `registerBehavior` is the register's.
            readonly property var grid: category.cell?.grid ?? null

            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 6
                spacing: 4

                Text {
                    objectName: "TransferDash"
                    visible: !!(category.row?.isTransfer && !category.row?.isSplit)
                    text: "-"
                    font.italic: true
                    color: Theme.contentSecondary
                }
                Text {
                    objectName: "TrackingDash"
                    visible: !!(category.row?.isTrackingAccount)
                    text: "—"
                    color: Theme.contentSecondary
                    HoverHandler { id: trackingHover }
                    ToolTip.visible: trackingHover.hovered
                    ToolTip.text: "Records in a tracking account have no effect on the budget, so they have no category."
                }
                Button {
                    id: splitSummary
                    objectName: "SplitSummaryButton"
                    visible: !!(category.row?.isSplit && !category.row?.isEditingSplit)
                    flat: true
                    padding: 0
                    text: category.row?.editorSummary ?? ""
                    font.italic: true
                    ToolTip.visible: splitSummary.hovered && (category.row?.editorTooltip ?? "").length > 0
                    ToolTip.text: category.row?.editorTooltip ?? ""
                    onClicked: category.grid.registerBehavior.openSplit(category.row)
                }
                Rectangle {
                    objectName: "NeedsCategoryBadge"
                    visible: !!(category.row?.needsCategory)
                    radius: 12
                    color: Theme.accentPrimaryMuted
                    width: badgeText.implicitWidth + 16
                    height: badgeText.implicitHeight + 4
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "Needs Category"
                        color: Theme.contentDark
                        font.weight: 600
                        font.pixelSize: 12
                    }
                }
                Text {
                    objectName: "CategoryText"
                    visible: !!(!category.row?.isTransfer && !category.row?.needsCategory
                                && !category.row?.isSplit && !category.row?.isTrackingAccount)
                    text: category.row?.categoryName ?? ""
                    color: Theme.contentPrimary
                }
            }
        }
    }

    Component {
        id: dateEditor

        Item {
            id: dateEdit
            objectName: "DateEditor"

            readonly property DataGridCell cell: parent as DataGridCell
            readonly property alias textField: picker.textField
            readonly property alias picker: picker
            readonly property bool isDropDownOpen: picker.isDropDownOpen

            function prepare() {
                picker.textField.forceActiveFocus()
                picker.textField.selectAll()
            }
            function commit() {
                const row = dateEdit.cell.row
                picker.commit()
                if (picker.dateText.length > 0 && picker.dateText !== row.dateText)
                    row.dateText = picker.dateText
            }

            DatePicker {
                id: picker
                objectName: "DatePicker"

                anchors.fill: parent
                dateText: dateEdit.cell?.row?.dateText ?? ""
                // The register's calendar starts in 2020.
                minimumDateText: "2020-01-01"
                // A picked day shows in the row at once; the row is saved when its edit ends.
                onPicked: {
                    const field = picker.textField
                    dateEdit.cell.row.dateText = picker.dateText
                    field.forceActiveFocus()
                }
            }
        }
    }

    Component {
        id: memoEditor

        TextField {
            id: memoBox
            objectName: "MemoEditor"

            readonly property DataGridCell cell: parent as DataGridCell

            text: memoBox.cell?.row?.memo ?? ""
            placeholderText: "Memo"
            function commit() { memoBox.cell.row.memo = memoBox.text }
        }
    }

    Component {
        id: amountEditor

        TextField {
            id: amountBox
            objectName: "AmountEditor"

            readonly property DataGridCell cell: parent as DataGridCell

            // Read once and handed back when the edit ends: the row reads the text as an amount
            // and shows it formatted, which must not rewrite the box while it is typed in.
            Component.onCompleted: amountBox.text = amountBox.cell.row.amountText
            horizontalAlignment: TextInput.AlignRight
            function commit() { amountBox.cell.row.amountText = amountBox.text }
        }
    }

    Component {
        id: payeeEditor

        PayeeAutoCompleteBox {
            id: payeeBox
            objectName: "PayeeEditor"

            readonly property DataGridCell cell: parent as DataGridCell
            // The grid, untyped: its `registerBehavior` is the register's.
            readonly property var grid: payeeBox.cell?.grid ?? null

            text: payeeBox.cell?.row?.payee ?? ""
            populator: payeeBox.cell?.row?.payeePopulator ?? null
            minimumPrefixLength: 0
            placeholderText: "Type payee or select transfer..."
            itemDelegate: AutoCompleteRowTemplate { }
            function prepare() { payeeBox.grid.registerBehavior.prepareSuggestionBox(payeeBox) }
            function commit() { payeeBox.cell.row.payee = payeeBox.text }
            onItemChosen: payeeBox.grid.registerBehavior.suggestionPicked(payeeBox, "Payee")
        }
    }

    Component {
        id: accountEditor

        AutoCompleteBox {
            id: accountBox
            objectName: "AccountEditor"

            readonly property DataGridCell cell: parent as DataGridCell
            // The grid, untyped: its `registerBehavior` is the register's.
            readonly property var grid: accountBox.cell?.grid ?? null

            text: accountBox.cell?.row?.accountName ?? ""
            populator: ListSuggestions { items: accountBox.cell?.row?.availableAccountNames ?? [] }
            minimumPrefixLength: 0
            placeholderText: "Type or select account..."
            function prepare() { accountBox.grid.registerBehavior.prepareSuggestionBox(accountBox) }
            function commit() { accountBox.cell.row.accountName = accountBox.text }
            onItemChosen: accountBox.grid.registerBehavior.suggestionPicked(accountBox, "Account")
        }
    }

    Component {
        id: categoryEditor

        Item {
            id: categoryEdit
            objectName: "CategoryEditor"

            readonly property DataGridCell cell: parent as DataGridCell
            readonly property var row: categoryEdit.cell?.row ?? null
            // The grid, untyped: its `registerBehavior` is the register's.
            readonly property var grid: categoryEdit.cell?.grid ?? null
            readonly property bool hasBox: !!categoryEdit.row && !categoryEdit.row.isTransfer
                                           && !categoryEdit.row.isSplit
                                           && !categoryEdit.row.isTrackingAccount
            // The grid takes Tab from this box too (the next cell), not the focus chain.
            readonly property Item textField: box.textField
            readonly property bool isDropDownOpen: box.isDropDownOpen

            function prepare() {
                if (categoryEdit.hasBox)
                    categoryEdit.grid.registerBehavior.prepareSuggestionBox(box)
                else
                    categoryEdit.forceActiveFocus()
            }
            function commit() {
                if (categoryEdit.hasBox)
                    categoryEdit.row.categoryName = box.text
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 6
                visible: !categoryEdit.hasBox
                text: categoryEdit.row?.isSplit ? categoryEdit.row.editorSummary
                    : categoryEdit.row?.isTrackingAccount ? "—" : "-"
                font.italic: !categoryEdit.row?.isTrackingAccount
                color: Theme.contentSecondary
            }

            AutoCompleteBox {
                id: box
                objectName: "CategoryBox"
                anchors.fill: parent
                visible: categoryEdit.hasBox
                text: categoryEdit.row?.categoryName ?? ""
                populator: ListSuggestions { items: categoryEdit.row?.availableCategoryNames ?? [] }
                minimumPrefixLength: 0
                placeholderText: "Type or select category..."
                onItemChosen: categoryEdit.grid.registerBehavior.suggestionPicked(box, "Category")
            }
        }
    }

    Component {
        id: currencyEditor

        AutoCompleteBox {
            id: currencyBox
            objectName: "CurrencyEditor"

            readonly property DataGridCell cell: parent as DataGridCell
            // The grid, untyped: its `registerBehavior` is the register's.
            readonly property var grid: currencyBox.cell?.grid ?? null

            text: currencyBox.cell?.row?.currency ?? ""
            populator: ListSuggestions { items: currencyBox.cell?.row?.availableCurrencies ?? [] }
            minimumPrefixLength: 0
            placeholderText: "Currency..."
            function prepare() { currencyBox.grid.registerBehavior.prepareSuggestionBox(currencyBox) }
            function commit() { currencyBox.cell.row.currency = currencyBox.text }
        }
    }

    Component {
        id: splitEditor

        RecordSplitEditor {
            objectName: "SplitEditor"
            record: (parent as DataGridRowLoader)?.row ?? null
        }
    }
}
