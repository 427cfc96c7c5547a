pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The income-versus-expense report on a phone: the filter bar, the three figures as cards, and
// income by payee and expenses by group as two lists of totals; groups open into their
// categories. No month columns and no way into the register.
Item {
    id: root
    objectName: "MobileIncomeExpenseView"

    required property IncomeExpenseViewModel viewModel

    component FigureCard: Rectangle {
        id: card

        property string title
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

            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: card.title
                font.pixelSize: 14
                color: Theme.contentMuted
            }
            Text {
                objectName: "Amount"
                Layout.alignment: Qt.AlignVCenter
                text: card.amount
                font.pixelSize: 18
                font.weight: Font.Bold
                color: card.amountColor
            }
        }
    }

    component TotalBar: Rectangle {
        id: bar

        property string amount
        property color amountColor

        Layout.fillWidth: true
        implicitHeight: barRow.implicitHeight + 12
        radius: 4
        color: Theme.surfaceRaised

        RowLayout {
            id: barRow
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 6
            anchors.bottomMargin: 6

            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: "Total"
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Theme.contentPrimary
            }
            Text {
                objectName: "TotalAmount"
                Layout.alignment: Qt.AlignVCenter
                text: bar.amount
                font.pixelSize: 13
                font.weight: Font.Bold
                color: bar.amountColor
            }
        }
    }

    component LineDelegate: Item {
        id: lineItem

        required property PivotRowViewModel item

        objectName: "Line_" + lineItem.item.label
        width: parent ? parent.width : 0
        implicitHeight: frame.implicitHeight + 2

        Rectangle {
            id: frame
            y: 1
            width: parent.width
            implicitHeight: lineRow.implicitHeight + 12
            radius: 4
            color: "transparent"

            RowLayout {
                id: lineRow
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 6
                anchors.bottomMargin: 6

                AbstractButton {
                    objectName: "ToggleButton"
                    visible: lineItem.item.isExpandable
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    padding: 0
                    background: null
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    contentItem: Text {
                        text: lineItem.item.displayLabel
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        color: Theme.contentPrimary
                        horizontalAlignment: Text.AlignLeft
                    }
                    onClicked: lineItem.item.toggleExpandCommand.execute()
                }
                Text {
                    objectName: "LineLabel"
                    visible: !lineItem.item.isExpandable
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: lineItem.item.displayLabel
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    color: Theme.contentPrimary
                }
                Text {
                    objectName: "LineTotal"
                    Layout.alignment: Qt.AlignVCenter
                    text: Converters.currencyFormat.convert(lineItem.item.total)
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }
            }
        }
    }

    GridLayout {
        anchors.fill: parent
        columns: 1
        rowSpacing: 0

        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar
        }

        Rectangle {
            objectName: "ErrorBanner"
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

        ColumnLayout {
            objectName: "Cards"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            FigureCard {
                objectName: "IncomeCard"
                title: "Total Income"
                amount: Converters.currencyFormat.convert(root.viewModel.totalIncome)
                amountColor: Theme.positive
            }
            FigureCard {
                objectName: "ExpensesCard"
                title: "Total Expenses"
                amount: Converters.currencyFormat.convert(root.viewModel.totalExpenses)
                amountColor: Theme.destructiveLight
            }
            FigureCard {
                objectName: "NetCard"
                title: "Net"
                amount: Converters.currencySigned.convert(root.viewModel.net)
                amountColor: root.viewModel.isNetNegative ? Theme.destructiveLight : Theme.positive
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                id: scroller
                objectName: "Sections"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    width: scroller.availableWidth
                    spacing: 16

                    ColumnLayout {
                        objectName: "IncomeSection"
                        Layout.fillWidth: true
                        spacing: 4
                        visible: incomeList.count > 0

                        Text {
                            Layout.topMargin: 8
                            Layout.bottomMargin: 4
                            text: "Income"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.positive
                        }
                        Column {
                            objectName: "IncomeList"
                            Layout.fillWidth: true

                            Repeater {
                                id: incomeList
                                model: root.viewModel.incomeFlatRows
                                delegate: LineDelegate { }
                            }
                        }
                        TotalBar {
                            objectName: "IncomeTotalBar"
                            visible: root.viewModel.incomeTotalRow !== null
                            amount: root.viewModel.incomeTotalRow
                                    ? Converters.currencyFormat.convert(
                                          root.viewModel.incomeTotalRow.total)
                                    : ""
                            amountColor: Theme.positive
                        }
                    }

                    ColumnLayout {
                        objectName: "ExpenseSection"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        spacing: 4

                        Text {
                            Layout.topMargin: 8
                            Layout.bottomMargin: 4
                            text: "Expenses"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.destructiveLight
                        }
                        Column {
                            objectName: "ExpenseList"
                            Layout.fillWidth: true

                            Repeater {
                                id: expenseList
                                model: root.viewModel.expenseFlatRows
                                delegate: LineDelegate { }
                            }
                        }
                        TotalBar {
                            objectName: "ExpenseTotalBar"
                            visible: root.viewModel.expenseTotalRow !== null
                            amount: root.viewModel.expenseTotalRow
                                    ? Converters.currencyFormat.convert(
                                          root.viewModel.expenseTotalRow.total)
                                    : ""
                            amountColor: Theme.destructiveLight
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
}
