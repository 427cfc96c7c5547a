import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The cash-flow report: the filter bar, an error strip, the income, expense and net totals, and
// the Sankey diagram of income sources flowing into expense categories. Below a width of 600 the
// diagram drops its labels and the report builds it with fewer nodes; the switch is made only
// when the width has moved by 1 or more.
Item {
    id: root

    property CashFlowViewModel viewModel
    // The width the last switch was made for.
    property real handledWidth: 0

    readonly property int compactBelow: 600

    function applyWidth() {
        const w = root.width
        if (Math.abs(w - root.handledWidth) < 1)
            return
        const compact = w < root.compactBelow
        sankeyChart.showLabels = !compact
        // Without a view model the switch waits for one: it is made again when it comes.
        if (!root.viewModel)
            return
        root.handledWidth = w
        root.viewModel.isCompactLayout = compact
    }

    onWidthChanged: root.applyWidth()
    onViewModelChanged: {
        root.handledWidth = -1
        root.applyWidth()
    }
    Component.onCompleted: root.applyWidth()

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
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            TotalCard {
                objectName: "IncomeCard"
                label: "Income"
                amount: Converters.currencyFormat.convert(root.viewModel.totalIncome)
                amountColor: Theme.positive
            }
            TotalCard {
                objectName: "ExpensesCard"
                label: "Expenses"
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

        // 4. The diagram, with the progress bar over its top.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            SankeyDiagram {
                id: sankeyChart
                objectName: "SankeyChart"

                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.bottomMargin: 8
                nodes: root.viewModel.sankeyNodes
                links: root.viewModel.sankeyLinks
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
