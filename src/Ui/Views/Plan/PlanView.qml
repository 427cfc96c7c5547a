pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Plan section: the month's Ready to Assign, the holdings outside the main currency and the
// category groups with what is assigned, spent and available. Below 840 wide the header stacks;
// below 600 the rows turn into cards.
Item {
    id: root
    objectName: "PlanView"

    required property PlanViewModel viewModel
    // The category whose amount box Enter was last pressed in (see PlanCategoryRow).
    property string amountFocusPath: ""

    function updateNarrow() {
        // The host clears the view model while it takes the view down.
        if (root.width <= 0 || root.viewModel === null)
            return;
        root.viewModel.isNarrow = root.width < 600;
        root.viewModel.isHeaderStacked = root.width < 840;
    }

    // A press that no control inside the view takes (the bare background of a row, a caption)
    // writes a focused amount box back; a press inside the box itself does not.
    function writeBackFocusedAmountBox(position) {
        root.amountFocusPath = "";
        const box = root.Window.activeFocusItem;
        if (box === null || box.objectName !== "AssignedAmountBox")
            return;
        if (box.contains(box.mapFromItem(root, position.x, position.y)))
            return;
        const row = box.parent ? rowOf(box) : null;
        if (row === null)
            return;
        // Written once the press has been delivered: the write can reload the plan, and the
        // rows under the pointer must not go while the press is still on its way to them.
        pendingWrite.category = row.row;
        pendingWrite.text = box.text;
        pendingWrite.start();
    }
    function rowOf(item) {
        for (let node = item; node !== null; node = node.parent) {
            if (node.amountBox === item)
                return node;
        }
        return null;
    }

    Timer {
        id: pendingWrite

        // The category row model (a reload may have deleted it meanwhile) and the box's text.
        property QtObject category: null
        property string text: ""

        interval: 0
        onTriggered: {
            const category = pendingWrite.category;
            pendingWrite.category = null;
            if (category !== null && category.budgetedAmount !== pendingWrite.text)
                category.budgetedAmount = pendingWrite.text;
        }
    }

    onWidthChanged: root.updateNarrow()
    Component.onCompleted: root.updateNarrow()

    TapHandler {
        onPressedChanged: {
            if (pressed)
                root.writeBackFocusedAmountBox(point.position);
        }
    }

    component MonthBar: RowLayout {
        id: monthBar

        required property PlanViewModel plan

        spacing: 8

        Button {
            objectName: "PreviousMonthButton"
            text: "◀"
            flat: true
            enabled: monthBar.plan.previousMonthCommand.canExecute
            onClicked: monthBar.plan.previousMonthCommand.execute()
        }
        MonthPicker {
            objectName: "MonthPicker"
            selectedMonth: monthBar.plan.currentMonth
            onSelectedMonthChanged: monthBar.plan.currentMonth = selectedMonth
        }
        Button {
            objectName: "NextMonthButton"
            text: "▶"
            flat: true
            enabled: monthBar.plan.nextMonthCommand.canExecute
            onClicked: monthBar.plan.nextMonthCommand.execute()
        }
    }

    component AsOfChoice: ComboBox {
        id: asOf

        required property PlanViewModel plan

        model: asOf.plan.asOfModes
        currentIndex: {
            const modes = asOf.plan.asOfModes;
            for (let i = 0; i < modes.length; ++i) {
                if (modes[i] === asOf.plan.asOfMode)
                    return i;
            }
            return -1;
        }
        displayText: Converters.asOfModeDisplay.convert(asOf.plan.asOfMode)
        onActivated: index => asOf.plan.asOfMode = asOf.plan.asOfModes[index]
        ToolTip.text: "As of this date"
        ToolTip.visible: asOf.hovered
        ToolTip.delay: 500

        delegate: ItemDelegate {
            required property var modelData
            required property int index

            width: asOf.width
            text: Converters.asOfModeDisplay.convert(modelData)
            highlighted: asOf.highlightedIndex === index
        }
    }

    component ReadyToAssignPill: Rectangle {
        id: pill

        required property PlanViewModel plan
        property bool stretched: false

        objectName: "ReadyToAssignPill"
        implicitWidth: pillLayout.implicitWidth + 24
        implicitHeight: pillLayout.implicitHeight + 8
        radius: 4
        color: pill.plan.isOverassigned ? Theme.destructive : Theme.positive

        RowLayout {
            id: pillLayout

            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8

            Text {
                text: "Ready to Assign:"
                color: Theme.contentOnColor
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                visible: pill.stretched
                Layout.fillWidth: true
            }
            Text {
                objectName: "ReadyToAssignAmount"
                text: pill.plan.readyToAssignText
                font.pixelSize: 18
                font.bold: true
                color: Theme.contentOnColor
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: (root.viewModel.isHeaderStacked ? stacked.implicitHeight
                                                            : oneLine.implicitHeight) + 16

            RowLayout {
                id: oneLine
                objectName: "OneLineHeader"

                visible: !root.viewModel.isHeaderStacked
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                height: 38
                spacing: 12

                MonthBar {
                    plan: root.viewModel
                }
                PlanActionBar {
                    plan: root.viewModel
                }
                Item {
                    Layout.fillWidth: true
                }
                AsOfChoice {
                    objectName: "AsOfChoice"
                    plan: root.viewModel
                }
                ReadyToAssignPill {
                    plan: root.viewModel
                }
            }

            ColumnLayout {
                id: stacked
                objectName: "StackedHeader"

                visible: root.viewModel.isHeaderStacked
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8

                    MonthBar {
                    plan: root.viewModel
                }
                    PlanActionBar {
                        objectName: "InlineActionBar"
                        visible: !root.viewModel.showPriceActions
                        plan: root.viewModel
                    }
                }
                PlanActionBar {
                    objectName: "OwnLineActionBar"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.viewModel.showPriceActions
                    plan: root.viewModel
                }
                AsOfChoice {
                    objectName: "StackedAsOfChoice"
                    Layout.fillWidth: true
                    plan: root.viewModel
                }
                ReadyToAssignPill {
                    Layout.fillWidth: true
                    plan: root.viewModel
                    stretched: true
                }
            }
        }

        ColumnLayout {
            objectName: "ExposureArea"
            visible: root.viewModel.currencyExposure.hasCurrencyExposures
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 10

            PlanExposurePanel {
                objectName: "FundsByCurrencyPanel"
                Layout.fillWidth: true
                visible: root.viewModel.currencyExposure.hasForeignCurrency
                plan: root.viewModel
                title: "FUNDS BY CURRENCY"
                explanation: "Some of your money is held in currencies other than your main one. Its value in your main currency moves with exchange rates, so amounts you have already budgeted can quietly become worth more or less than you planned. Watch this so an exchange-rate swing does not push you over budget."
                rows: root.viewModel.currencyExposure.currencyRows
                hasWarning: root.viewModel.currencyExposure.hasCurrencyWarning
                warning: root.viewModel.currencyExposure.currencyWarning
            }
            PlanExposurePanel {
                objectName: "OtherHoldingsPanel"
                Layout.fillWidth: true
                visible: root.viewModel.currencyExposure.hasOtherHoldings
                plan: root.viewModel
                title: "OTHER HOLDINGS"
                explanation: "These are securities or other holdings, such as stocks or crypto, sitting in a budget account. They are not currency and do not affect currency planning. If you would rather not see them here, move those records to a Tracking account."
                rows: root.viewModel.currencyExposure.otherRows
                hasWarning: root.viewModel.currencyExposure.hasOtherWarning
                warning: root.viewModel.currencyExposure.otherWarning
            }
            Text {
                objectName: "FetchStatus"
                Layout.fillWidth: true
                visible: root.viewModel.hasFetchStatus
                text: root.viewModel.fetchStatus
                font.pixelSize: 11
                wrapMode: Text.Wrap
                color: Theme.contentMuted
            }
        }

        ErrorBar {
            objectName: "ErrorBar"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        Rectangle {
            objectName: "DeleteBanner"
            Layout.fillWidth: true
            visible: root.viewModel.showDeleteBanner
            implicitHeight: bannerLayout.implicitHeight + 16
            color: Theme.deleteBannerBg

            RowLayout {
                id: bannerLayout

                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "DeleteBannerText"
                    Layout.fillWidth: true
                    text: root.viewModel.deleteBannerText
                    font.weight: Font.DemiBold
                    color: Theme.contentOnColor
                    wrapMode: Text.Wrap
                }
                Button {
                    id: confirmDelete
                    objectName: "ConfirmDeleteButton"

                    text: "Delete"
                    enabled: root.viewModel.confirmDeleteCommand.canExecute
                    onClicked: root.viewModel.confirmDeleteCommand.execute()

                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: Theme.destructive
                        opacity: confirmDelete.enabled ? 1 : 0.5
                    }
                    contentItem: Text {
                        text: confirmDelete.text
                        color: Theme.contentOnColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Button {
                    id: cancelDelete
                    objectName: "CancelDeleteButton"

                    text: "Cancel"
                    onClicked: root.viewModel.cancelDeleteCommand.execute()

                    background: Item {}
                    contentItem: Text {
                        text: cancelDelete.text
                        color: Theme.contentOnColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Rectangle {
            objectName: "ColumnCaptions"
            Layout.fillWidth: true
            visible: root.viewModel.isWide
            implicitHeight: captions.implicitHeight + 12
            color: Theme.surfaceRaised

            RowLayout {
                id: captions

                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 40
                    text: "CATEGORY"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.contentMuted
                }
                Repeater {
                    model: ["ASSIGNED", "ACTIVITY", "AVAILABLE"]

                    Text {
                        required property string modelData

                        Layout.preferredWidth: 120
                        text: modelData
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.contentMuted
                        horizontalAlignment: Text.AlignRight
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: rowList
                objectName: "RowList"

                // A write reloads every row: the list stays where it was instead of going back
                // to the top, and a row just added (a new group's first category, a new
                // category) is brought into sight.
                property real keptContentY: 0

                function showNewRow() {
                    const selected = root.viewModel ? root.viewModel.selectedRow : null
                    if ((selected as CategoryRowViewModel)?.isNew !== true)
                        return
                    const rows = root.viewModel.flatRows
                    for (let i = 0; i < rows.count; ++i) {
                        if (rows.get(i).item === selected) {
                            rowList.positionViewAtIndex(i, ListView.Contain)
                            return
                        }
                    }
                }

                Connections {
                    target: root.viewModel
                    function onRowsReloading() { rowList.keptContentY = rowList.contentY }
                    function onRowsReloaded() {
                        rowList.forceLayout()
                        const bottom = Math.max(rowList.originY,
                                                rowList.originY + rowList.contentHeight - rowList.height)
                        rowList.contentY = Math.min(rowList.keptContentY, bottom)
                    }
                    function onSelectedRowChanged() { Qt.callLater(rowList.showNewRow) } // qmllint disable type
                }

                anchors.fill: parent
                clip: true
                model: root.viewModel.flatRows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: delegate

                    required property QtObject item

                    width: rowList.width
                    height: (loader.item as Item)?.implicitHeight ?? 0

                    PlanRowLoader {
                        id: loader

                        width: delegate.width
                        row: delegate.item
                        plan: root.viewModel
                        amountFocusPath: root.amountFocusPath
                        onAmountEntered: path => root.amountFocusPath = path
                    }
                }
            }

            ProgressBar {
                objectName: "LoadingBar"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                indeterminate: true
                visible: root.viewModel.isLoading
            }
            SavingIndicator {
                anchors.fill: parent
                isSaving: root.viewModel.isSaving
            }
        }
    }
}
