pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// How spending moved month by month over the filter's range: the filter bar, an error strip, the
// average and total cards, then monthly columns stacked by category or group with a line through
// the totals or, with the bar's table switch on, the table of the months. The chart is 180 high
// below a width of 600 and 250 from it; the height is set again only when the width has moved
// by more than 1.
Item {
    id: root

    required property SpendingTrendsViewModel viewModel
    // The width the chart's height was last set for.
    property real handledWidth: 0
    property real chartHeight: 250

    readonly property int compactBelow: 600

    function updateResponsiveLayout(w) {
        if (w <= 0)
            return
        root.chartHeight = w < root.compactBelow ? 180 : 250
    }

    function applyWidth() {
        if (Math.abs(root.width - root.handledWidth) <= 1)
            return
        root.handledWidth = root.width
        root.updateResponsiveLayout(root.width)
    }

    onWidthChanged: root.applyWidth()
    Component.onCompleted: root.applyWidth()

    ColumnLayout {
        objectName: "SpendingTrendsContainer"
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

        // 3. The totals, both in the expense colour.
        ColumnLayout {
            objectName: "Totals"
            Layout.fillWidth: true
            // Only the last row takes the height left over.
            Layout.fillHeight: false
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            ReportTotalCard {
                objectName: "AverageCard"
                label: "Average Monthly Spending"
                amount: Converters.currencyFormat.convert(root.viewModel.averageMonthlySpending)
                amountColor: Theme.destructiveLight
            }
            ReportTotalCard {
                objectName: "TotalSpendingCard"
                label: "Total Spending"
                amount: Converters.currencyFormat.convert(root.viewModel.totalSpending)
                amountColor: Theme.destructiveLight
            }
        }

        // 4. The chart.
        CartesianChartControl {
            id: chart
            objectName: "SpendingTrendsChart"

            Layout.fillWidth: true
            Layout.preferredHeight: root.chartHeight
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            visible: root.viewModel.filterBar.isChartView
            background: Theme.surfaceBg
            textColor: Theme.contentMuted
            gridColor: Theme.borderSubtle
            lightBackgroundStroke: Theme.contentPrimary
            series: root.viewModel.chartSeries
            xAxes: root.viewModel.xAxes
            yAxes: root.viewModel.yAxes
        }

        // 5. The table, with the progress bar over its top (below the chart in chart mode).
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ReportTable {
                objectName: "TrendsTable"

                anchors.fill: parent
                visible: root.viewModel.filterBar.isTableView
                model: root.viewModel.trendRows
                columns: [
                    ReportTableColumn {
                        header: "Month"
                        role: "month"
                        stars: 0
                    },
                    ReportTableColumn {
                        header: "Total Spending"
                        role: "totalSpending"
                        format: value => Converters.currencyFormat.convert(value)
                    },
                    ReportTableColumn {
                        header: "vs Average"
                        role: "comparedToAverage"
                        format: value => Converters.currencySigned.convert(value)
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
