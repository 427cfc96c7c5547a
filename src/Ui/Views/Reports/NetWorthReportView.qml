pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The net-worth report: the filter bar with the two price actions, an error strip, the price
// banner, the totals (assets, debts, net worth, change, the change from commodity prices and the
// holdings by commodity), then the month-by-month chart or, with the bar's table switch on, the
// table of the same months. The chart is 180 high below a width of 600 and 250 from it; the
// height is set again only when the width has moved by more than 1.
Item {
    id: root

    required property NetWorthReportViewModel viewModel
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

    component PriceButton: Button {
        leftPadding: 12
        rightPadding: 12
        topPadding: 6
        bottomPadding: 6
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. The filter bar with the price actions.
        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar

            RowLayout {
                spacing: 8
                visible: root.viewModel.canFetchPrices

                PriceButton {
                    objectName: "FetchPricesButton"
                    text: "Fetch prices"
                    enabled: root.viewModel.fetchPricesCommand.canExecute
                    onClicked: root.viewModel.fetchPricesCommand.execute()
                }
                PriceButton {
                    objectName: "AddPriceButton"
                    text: "Add price"
                    enabled: root.viewModel.addPriceCommand.canExecute
                    onClicked: root.viewModel.addPriceCommand.execute()
                }
            }
        }

        // 2. The error strip and the price banner.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            spacing: 0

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

            Rectangle {
                objectName: "PriceBanner"
                Layout.fillWidth: true
                visible: root.viewModel.hasPriceStatus
                implicitHeight: priceText.implicitHeight + 12
                color: root.viewModel.isPriceStatusWarning ? Theme.warningBg : Theme.surfaceRaised

                Text {
                    id: priceText
                    objectName: "PriceText"

                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    text: root.viewModel.priceStatus
                    color: root.viewModel.isPriceStatusWarning ? Theme.warningText
                                                               : Theme.contentMuted
                    wrapMode: Text.Wrap
                }
            }
        }

        // 3. The totals.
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
                objectName: "AssetsCard"
                label: "Assets"
                amount: Converters.currencyFormat.convert(root.viewModel.totalAssets)
                amountColor: Theme.positive
            }
            ReportTotalCard {
                objectName: "DebtsCard"
                label: "Debts"
                amount: Converters.currencyFormat.convert(root.viewModel.totalDebts)
                amountColor: Theme.destructiveLight
            }
            ReportTotalCard {
                objectName: "NetWorthCard"
                label: "Net Worth"
                amount: Converters.currencyFormat.convert(root.viewModel.currentNetWorth)
                amountColor: root.viewModel.isNetWorthNegative ? Theme.destructiveLight
                                                               : Theme.positive
            }
            ReportTotalCard {
                objectName: "ChangeCard"
                label: "Change"
                amount: Converters.currencySigned.convert(root.viewModel.netWorthChange)
                amountColor: root.viewModel.isNetWorthChangeNegative ? Theme.destructiveLight
                                                                     : Theme.positive
            }
            ReportTotalCard {
                objectName: "CommodityChangeCard"
                visible: root.viewModel.hasCurrencyChange
                label: "Commodity change"
                amount: Converters.currencySigned.convert(root.viewModel.currencyChangeAmount)
                amountColor: root.viewModel.isCurrencyChangeNegative ? Theme.destructiveLight
                                                                     : Theme.positive
            }
            Rectangle {
                objectName: "BreakdownCard"
                Layout.fillWidth: true
                visible: root.viewModel.showBreakdown
                implicitHeight: breakdownColumn.implicitHeight + 16
                radius: 8
                color: Theme.surfaceRaised

                ColumnLayout {
                    id: breakdownColumn

                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 6

                    Text {
                        text: "By Commodity"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.contentMuted
                    }
                    Repeater {
                        model: root.viewModel.breakdown

                        delegate: RowLayout {
                            id: breakdownRow
                            objectName: "BreakdownRow"

                            // Roles "native" and "converted".
                            required property var model

                            Layout.fillWidth: true
                            Layout.topMargin: 2
                            Layout.bottomMargin: 2
                            spacing: 8

                            Text {
                                objectName: "BreakdownNative"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                text: breakdownRow.model.native
                                color: Theme.contentPrimary
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "BreakdownConverted"
                                Layout.alignment: Qt.AlignVCenter
                                text: breakdownRow.model.converted
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                        }
                    }
                }
            }
        }

        // 4. The chart.
        CartesianChartControl {
            id: chart
            objectName: "NetWorthChart"

            Layout.fillWidth: true
            Layout.preferredHeight: root.chartHeight
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            visible: root.viewModel.filterBar.isChartView
            background: Theme.surfaceBg
            textColor: Theme.contentMuted
            gridColor: Theme.borderSubtle
            series: root.viewModel.chartSeries
            xAxes: root.viewModel.xAxes
            yAxes: root.viewModel.yAxes
        }

        // 5. The table, with the progress bar over its top (below the chart in chart mode).
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ReportTable {
                objectName: "HistoryTable"

                anchors.fill: parent
                visible: root.viewModel.filterBar.isTableView
                model: root.viewModel.history
                columns: [
                    ReportTableColumn {
                        header: "Month"
                        role: "item"
                        stars: 0
                        format: item => item.monthDisplay
                    },
                    ReportTableColumn {
                        header: "Assets"
                        role: "item"
                        format: item => Converters.currencyFormat.convert(item.assets)
                    },
                    ReportTableColumn {
                        header: "Debts"
                        role: "item"
                        format: item => Converters.currencyFormat.convert(item.debts)
                    },
                    ReportTableColumn {
                        header: "Net Worth"
                        role: "item"
                        format: item => Converters.currencyFormat.convert(item.netWorth)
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
}
