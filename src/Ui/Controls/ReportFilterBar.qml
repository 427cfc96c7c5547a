pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The header strip of the register and the report screens over their ReportFilterBarViewModel:
// back and forward around the range button (whose menu holds the presets and two month
// pickers), the account and category pickers, the grouping choice, the table-view switch, and
// at the end the owner's own controls (the children declared inside the bar).
ViewHeader {
    id: root
    objectName: "Root"

    required property ReportFilterBarViewModel viewModel
    default property alias actions: actionsArea.data
    // The height of every control of the strip, so a row's contents line up: a button's, or the
    // owner's tallest action.
    readonly property real cellHeight: Math.max(Theme.buttonMinHeight, actionsArea.implicitHeight)

    implicitWidth: strip.implicitWidth + 24
    implicitHeight: strip.implicitHeight + 16

    // A preset button was clicked: select the preset its tag names and close the menu. Anything
    // but a button with a text tag naming a preset changes nothing.
    function onPresetButtonClick(sender) {
        if (!sender || typeof sender.tag !== "string")
            return
        if (!root.viewModel)
            return
        if (!root.viewModel.selectPresetTag(sender.tag))
            return
        presetMenu.close()
    }

    component Separator: Item {
        implicitWidth: 1
        implicitHeight: 9
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }

    component FlyoutBackground: Rectangle {
        color: Theme.surfaceRaised
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 8
    }

    component PresetButton: Button {
        id: presetButton

        // The DateRangePreset member the button selects.
        property var tag

        Layout.fillWidth: true
        flat: true
        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
        contentItem: Text {
            text: presetButton.text
            font: presetButton.font
            color: Theme.contentPrimary
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: presetButton.down ? Theme.overlayMedium
                                     : presetButton.hovered ? Theme.overlayLight : "transparent"
        }
    }

    component SmallButton: Button {
        id: smallButton

        leftPadding: 4
        rightPadding: 4
        topPadding: 2
        bottomPadding: 2
        font.pixelSize: 11
        contentItem: Text {
            text: smallButton.text
            font: smallButton.font
            color: Theme.contentPrimary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: smallButton.down ? Theme.overlayMedium : Theme.controlBg
            border.color: Theme.borderSubtle
            border.width: 1
        }
    }

    // A button that opens a list of filter items to tick, with Select All and Unselect All.
    component ChoiceButton: Button {
        id: choiceButton

        property ObjectListModel items
        property Command selectAllCommand
        property Command unselectAllCommand
        readonly property alias flyout: flyout

        height: Theme.buttonMinHeight
        leftPadding: 8
        rightPadding: 8
        onClicked: flyout.visible ? flyout.close() : flyout.open()
        contentItem: Text {
            text: choiceButton.text
            font: choiceButton.font
            color: Theme.contentOnColor
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: choiceButton.down ? Theme.overlayMedium
                                     : choiceButton.hovered ? Theme.overlayLight : "transparent"
            border.color: Theme.overlayLight
            border.width: 1
        }

        Popup {
            id: flyout
            // Keys go to the popup, so Escape closes it.
            focus: true
            objectName: "Flyout"

            y: choiceButton.height
            padding: 4
            background: FlyoutBackground {}

            ColumnLayout {
                spacing: 0

                RowLayout {
                    Layout.margins: 4
                    spacing: 8

                    SmallButton {
                        objectName: "SelectAllButton"
                        text: "Select All"
                        onClicked: choiceButton.selectAllCommand.execute()
                    }
                    SmallButton {
                        objectName: "UnselectAllButton"
                        text: "Unselect All"
                        onClicked: choiceButton.unselectAllCommand.execute()
                    }
                }

                Separator {
                    Layout.fillWidth: true
                }

                ScrollView {
                    id: scroller
                    objectName: "ItemScroller"

                    implicitWidth: Math.min(250, itemColumn.implicitWidth)
                    implicitHeight: Math.min(250, itemColumn.implicitHeight)
                    contentWidth: itemColumn.implicitWidth
                    contentHeight: itemColumn.implicitHeight
                    clip: true

                    Column {
                        id: itemColumn

                        padding: 2

                        Repeater {
                            model: choiceButton.items

                            CheckBox {
                                id: itemBox

                                required property FilterItem item

                                objectName: "Item_" + itemBox.item.name
                                leftPadding: 4
                                rightPadding: 4
                                topPadding: 2
                                bottomPadding: 2
                                text: itemBox.item.name
                                checked: itemBox.item.isSelected
                                onToggled: itemBox.item.isSelected = itemBox.checked
                                contentItem: Text {
                                    leftPadding: itemBox.indicator.width + itemBox.spacing
                                    text: itemBox.text
                                    font: itemBox.font
                                    color: Theme.contentPrimary
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component HeaderButton: Button {
        id: headerButton

        height: Theme.buttonMinHeight
        contentItem: Text {
            text: headerButton.text
            font: headerButton.font
            color: Theme.contentOnColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: headerButton.down ? Theme.overlayMedium
                                     : headerButton.hovered ? Theme.overlayLight : "transparent"
            border.color: Theme.overlayLight
            border.width: 1
        }
    }

    Flow {
        id: strip
        objectName: "Strip"

        // One row's width, so the strip can be centred while it fits.
        readonly property real rowWidth: {
            let width = strip.leftPadding + strip.rightPadding
            let shown = 0
            for (let i = 0; i < strip.children.length; ++i) {
                const child = strip.children[i]
                if (!child.visible)
                    continue
                width += child.width
                ++shown
            }
            return width + Math.max(0, shown - 1) * strip.spacing
        }

        x: 12 + Math.max(0, (root.width - 24 - strip.width) / 2)
        y: 8
        width: Math.min(Math.max(0, root.width - 24), strip.rowWidth)
        padding: 4
        spacing: 8

        HeaderButton {
            objectName: "BackButton"
            height: root.cellHeight
            text: "◀"
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4
            Accessible.name: "Previous date range"
            onClicked: root.viewModel.shiftDateRangeBackCommand.execute()
        }

        HeaderButton {
            id: rangeButton
            objectName: "RangeButton"
            height: root.cellHeight

            width: Math.max(160, implicitWidth)
            text: root.viewModel.dateRangeLabel
            onClicked: presetMenu.visible ? presetMenu.close() : presetMenu.open()

            Popup {
                id: presetMenu
                // Keys go to the popup, so Escape closes it.
                focus: true
                objectName: "PresetMenu"

                y: rangeButton.height
                padding: 8
                background: FlyoutBackground {}

                ColumnLayout {
                    spacing: 2

                    Item {
                        Layout.preferredWidth: 180
                        Layout.preferredHeight: 0
                    }
                    PresetButton {
                        objectName: "Preset_ThisMonth"
                        text: "This Month"
                        tag: "ThisMonth"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    PresetButton {
                        objectName: "Preset_Last3Months"
                        text: "Last 3 Months"
                        tag: "Last3Months"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    PresetButton {
                        objectName: "Preset_Last6Months"
                        text: "Last 6 Months"
                        tag: "Last6Months"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    PresetButton {
                        objectName: "Preset_Last12Months"
                        text: "Last 12 Months"
                        tag: "Last12Months"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    Separator {
                        Layout.fillWidth: true
                    }
                    PresetButton {
                        objectName: "Preset_YearToDate"
                        text: "Year to Date"
                        tag: "YearToDate"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    PresetButton {
                        objectName: "Preset_LastYear"
                        text: "Last Year"
                        tag: "LastYear"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    Separator {
                        Layout.fillWidth: true
                    }
                    PresetButton {
                        objectName: "Preset_AllDates"
                        text: "All Dates"
                        tag: "AllDates"
                        onClicked: root.onPresetButtonClick(this)
                    }
                    Separator {
                        Layout.fillWidth: true
                    }

                    Text {
                        text: "Custom Range"
                        font.pixelSize: 12
                        color: Theme.contentMuted
                    }

                    // The month pickers are made for the header's colours.
                    ViewHeader {
                        Layout.fillWidth: true
                        implicitWidth: customGrid.implicitWidth + 16
                        implicitHeight: customGrid.implicitHeight + 8
                        radius: 4

                        GridLayout {
                            id: customGrid

                            x: 8
                            y: 4
                            columns: 2
                            rowSpacing: 2
                            columnSpacing: 8

                            Text {
                                text: "From:"
                                font.pixelSize: 11
                                color: Theme.contentMuted
                                Layout.alignment: Qt.AlignVCenter
                            }
                            MonthPicker {
                                id: startPicker
                                objectName: "StartMonthPicker"
                                selectedMonth: root.viewModel.customStartMonth
                                onSelectedMonthChanged: root.viewModel.customStartMonth = startPicker.selectedMonth
                            }
                            Text {
                                text: "To:"
                                font.pixelSize: 11
                                color: Theme.contentMuted
                                Layout.alignment: Qt.AlignVCenter
                            }
                            MonthPicker {
                                id: endPicker
                                objectName: "EndMonthPicker"
                                selectedMonth: root.viewModel.customEndMonth
                                onSelectedMonthChanged: root.viewModel.customEndMonth = endPicker.selectedMonth
                            }
                        }
                    }
                }
            }
        }

        HeaderButton {
            objectName: "ForwardButton"
            height: root.cellHeight
            text: "▶"
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4
            Accessible.name: "Next date range"
            onClicked: root.viewModel.shiftDateRangeForwardCommand.execute()
        }

        Row {
            spacing: 4

            ChoiceButton {
                objectName: "AccountsButton"
                height: root.cellHeight
                text: "Accounts ▼"
                Accessible.name: "Filter by accounts"
                items: root.viewModel.availableAccounts
                selectAllCommand: root.viewModel.selectAllAccountsCommand
                unselectAllCommand: root.viewModel.unselectAllAccountsCommand
            }

            ChoiceButton {
                objectName: "CategoriesButton"
                height: root.cellHeight
                visible: root.viewModel.showCategoryFilter
                text: "Categories ▼"
                Accessible.name: "Filter by categories"
                items: root.viewModel.availableCategories
                selectAllCommand: root.viewModel.selectAllCategoriesCommand
                unselectAllCommand: root.viewModel.unselectAllCategoriesCommand
            }
        }

        ComboBox {
            id: groupModeBox
            objectName: "GroupModeBox"

            height: root.cellHeight
            width: Math.max(100, implicitWidth)
            visible: root.viewModel.showGroupModeSelector
            model: root.viewModel.groupModeOptions
            currentIndex: root.viewModel.selectedGroupModeIndex
            onActivated: index => root.viewModel.selectedGroupModeIndex = index
        }

        CheckBox {
            id: tableViewBox
            objectName: "TableViewBox"

            height: root.cellHeight
            visible: root.viewModel.showTableViewToggle
            text: "Table View"
            checked: root.viewModel.isTableView
            onToggled: root.viewModel.isTableView = tableViewBox.checked
            // Drawn in the theme's own colours: the style's box is dark whatever the theme.
            indicator: Rectangle {
                objectName: "TableViewIndicator"
                implicitWidth: 18
                implicitHeight: 18
                x: tableViewBox.leftPadding
                y: (tableViewBox.height - height) / 2
                radius: 3
                color: tableViewBox.checked ? tableViewBox.palette.highlight : Theme.surfaceRaised
                border.width: tableViewBox.checked ? 0 : 1
                border.color: Theme.contentSecondary

                Text {
                    anchors.centerIn: parent
                    visible: tableViewBox.checked
                    text: "\u2713"
                    font.pixelSize: 13
                    color: tableViewBox.palette.highlightedText
                }
            }
            contentItem: Text {
                leftPadding: tableViewBox.indicator.width + tableViewBox.spacing
                text: tableViewBox.text
                font: tableViewBox.font
                color: Theme.contentPrimary
                verticalAlignment: Text.AlignVCenter
            }
        }

        Row {
            id: actionsArea
            objectName: "Actions"

            spacing: 4
            visible: actionsArea.children.length > 0
        }
    }
}
