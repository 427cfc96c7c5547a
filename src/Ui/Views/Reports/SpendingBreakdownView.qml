pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// Where the money went in the filter's range: the filter bar, an error strip, the total, then a
// doughnut with one slice per category, group or payee or, with the bar's table switch on, the
// table of the same items with their shares. The doughnut's hole is 0.28 of the chart's smaller
// side whatever its size; pressing a slice opens the register on what it stands for.
Item {
    id: root

    required property SpendingBreakdownViewModel viewModel
    // The smaller side of the chart at its last size change; 0 before the first.
    property real pieSize: 0

    readonly property real holeShare: 0.28

    function applyInnerRadius() {
        if (root.pieSize <= 0)
            return
        pieChart.innerRadius = root.pieSize * root.holeShare
    }

    function onPieChartSizeChanged() {
        root.pieSize = Math.min(pieChart.width, pieChart.height)
        root.applyInnerRadius()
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

        // 3. The total.
        ColumnLayout {
            objectName: "Totals"
            Layout.fillWidth: true
            // Only the last row takes the height left over.
            Layout.fillHeight: false
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            spacing: 0

            ReportTotalCard {
                objectName: "TotalSpendingCard"
                label: "Total Spending"
                amount: Converters.currencyFormat.convert(root.viewModel.totalSpending)
                amountColor: Theme.destructiveLight
            }
        }

        // 4. The doughnut or the table, with the progress bar over the top of either.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            DonutChartControl {
                id: pieChart
                objectName: "PieChart"

                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                visible: root.viewModel.filterBar.isChartView
                background: Theme.surfaceBg
                series: root.viewModel.chartSeries
                onWidthChanged: root.onPieChartSizeChanged()
                onHeightChanged: root.onPieChartSizeChanged()
                onSlicePressed: name => root.viewModel.navigateToCategoryCommand.execute(name)
            }

            ReportTable {
                objectName: "CategoriesTable"

                anchors.fill: parent
                visible: root.viewModel.filterBar.isTableView
                model: root.viewModel.categories
                columns: [
                    ReportTableColumn {
                        header: "Category"
                        role: "categoryName"
                        stars: 2
                    },
                    ReportTableColumn {
                        header: "Amount"
                        role: "amount"
                        format: value => Converters.currencyFormat.convert(value)
                    },
                    ReportTableColumn {
                        header: "%"
                        role: "percentage"
                        format: value => Number(value).toLocaleString(Qt.locale(), "f", 1) + "%"
                    }
                ]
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
