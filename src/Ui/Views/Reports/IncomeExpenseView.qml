import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The income-versus-expense report on wide layouts: the filter bar, an error strip, the income,
// expense and net totals, and two month-by-row pivot tables, income by payee and expenses by
// group and category. The page scrolls vertically as a whole; each table scrolls sideways on its
// own when its months do not fit. A click on an amount opens the register on those records.
Item {
    id: root
    objectName: "IncomeExpenseView"

    required property IncomeExpenseViewModel viewModel

    component TotalCard: Rectangle {
        id: card

        property string label
        property string amount
        property color amountColor

        Layout.fillWidth: true
        implicitHeight: cardRow.implicitHeight + 16
        radius: 8
        color: Theme.surfaceRaised

        RowLayout {
            id: cardRow

            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 0

            Text {
                objectName: "TotalLabel"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: card.label
                font.pixelSize: 14
                color: Theme.contentMuted
                elide: Text.ElideRight
            }
            Text {
                objectName: "TotalAmount"
                Layout.alignment: Qt.AlignVCenter
                text: card.amount
                font.pixelSize: 18
                font.weight: Font.Bold
                color: card.amountColor
            }
        }
    }

    component SectionTitle: Text {
        Layout.bottomMargin: 8
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. Filter bar.
        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar
        }

        MissingPricesBanner {
            text: root.viewModel.missingPricesText
        }

        // 2. Error strip.
        Rectangle {
            objectName: "ErrorStrip"
            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: errorText.implicitHeight + 16
            color: Theme.destructive

            Text {
                id: errorText
                objectName: "ErrorText"

                anchors.fill: parent
                anchors.margins: 8
                text: root.viewModel.errorMessage
                color: Theme.contentOnColor
                wrapMode: Text.Wrap
            }
        }

        // 3. Totals.
        ColumnLayout {
            objectName: "Totals"
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            TotalCard {
                objectName: "IncomeCard"
                label: "Total Income"
                amount: Converters.currencyFormat.convert(root.viewModel.totalIncome)
                amountColor: Theme.positive
            }
            TotalCard {
                objectName: "ExpensesCard"
                label: "Total Expenses"
                amount: Converters.currencyFormat.convert(root.viewModel.totalExpenses)
                amountColor: Theme.destructiveLight
            }
            TotalCard {
                objectName: "NetCard"
                label: "Net"
                amount: Converters.currencySigned.convert(root.viewModel.net)
                amountColor: root.viewModel.isNetNegative ? Theme.destructiveLight : Theme.positive
            }
        }

        // 4. The two tables, with the progress bar over the top.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                id: scroller
                objectName: "Sections"

                anchors.fill: parent
                leftPadding: 16
                rightPadding: 16
                topPadding: 0
                bottomPadding: 0
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    width: scroller.availableWidth
                    spacing: 24

                    ColumnLayout {
                        objectName: "IncomeSection"
                        Layout.fillWidth: true
                        spacing: 4

                        SectionTitle {
                            objectName: "IncomeTitle"
                            text: "Income"
                            color: Theme.positive
                        }
                        PivotGridControl {
                            objectName: "IncomeGrid"
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            Layout.preferredHeight: implicitHeight
                            monthHeaders: root.viewModel.monthHeaders
                            rows: root.viewModel.incomeFlatRows
                            totalRow: root.viewModel.incomeTotalRow
                            cellClickedCommand: root.viewModel.incomeCellClickedCommand
                        }
                    }

                    ColumnLayout {
                        objectName: "ExpenseSection"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 24
                        spacing: 4

                        SectionTitle {
                            objectName: "ExpenseTitle"
                            text: "Expenses"
                            color: Theme.destructiveLight
                        }
                        PivotGridControl {
                            objectName: "ExpenseGrid"
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            Layout.preferredHeight: implicitHeight
                            monthHeaders: root.viewModel.monthHeaders
                            rows: root.viewModel.expenseFlatRows
                            totalRow: root.viewModel.expenseTotalRow
                            cellClickedCommand: root.viewModel.expenseCellClickedCommand
                        }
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
        }
    }

    NoRecordsNotice {
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !!root.viewModel && root.viewModel.isEmpty && !root.viewModel.isLoading
    }
}
