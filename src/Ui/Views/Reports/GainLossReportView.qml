import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The gains report on commodity lots: the filter bar with the report's own actions (cost-basis
// method, fetch prices, add price), an error strip, the price banner, the realised and
// unrealised totals and one grid row per commodity; the selected row opens under it into its
// open lots and its sales, whose columns line up (a first column of 110, four equal shares).
//
// No `pragma ComponentBehavior: Bound`: the grid's loaders make the cell and details templates,
// which read the row typed through their parent (a DataGridCell, or the row's DataGridRowLoader).
Item {
    id: root
    objectName: "GainLossReportView"

    required property GainLossReportViewModel viewModel

    // Amounts stay whole on a narrow window: the grid scrolls sideways instead.
    readonly property int amountMinWidth: 90

    component TotalCard: Rectangle {
        id: card

        property string label
        property string amount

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
                color: Theme.contentPrimary
            }
        }
    }

    // A grid cell's text.
    component CellText: Text {
        // The grid cell it shows, null while the cell lets it go.
        readonly property DataGridCell cell: parent as DataGridCell

        leftPadding: 6
        rightPadding: 6
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.contentPrimary
    }

    // One line of a lot or sale list: a first column of 110 and four equal shares of the rest.
    component DetailLine: Item {
        id: detailLine

        property var texts: []
        readonly property int firstColumn: 110
        readonly property real share: Math.max(0, (detailLine.width - detailLine.firstColumn) / 4)

        implicitHeight: detailCells.implicitHeight + 2

        Row {
            id: detailCells

            y: 1
            width: detailLine.width

            DetailCell { width: detailLine.firstColumn; text: detailLine.texts[0] ?? "" }
            DetailCell { width: detailLine.share; text: detailLine.texts[1] ?? "" }
            DetailCell { width: detailLine.share; text: detailLine.texts[2] ?? "" }
            DetailCell { width: detailLine.share; text: detailLine.texts[3] ?? "" }
            DetailCell { width: detailLine.share; text: detailLine.texts[4] ?? "" }
        }
    }

    component DetailCell: Text {
        objectName: "DetailCell"
        elide: Text.ElideRight
        color: Theme.contentPrimary
    }

    component DetailCaption: Text {
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.contentMuted
    }

    // The width the Commodity column takes: its header or its longest name, whichever is wider.
    Column {
        id: commodityWidths

        visible: false

        Text {
            text: "Commodity"
            font.weight: Font.DemiBold
        }
        Repeater {
            model: root.viewModel.rows

            Text {
                required property CommodityGainLossRowViewModel item

                text: item ? item.commodity : ""
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. Filter bar, with the report's own actions at its end.
        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar

            RowLayout {
                objectName: "ReportActions"
                spacing: 8

                ComboBox {
                    id: methodBox
                    objectName: "CostBasisBox"

                    Layout.alignment: Qt.AlignVCenter
                    Layout.minimumWidth: 120
                    model: root.viewModel.costBasisMethods
                    onActivated: (index) => root.viewModel.selectedCostBasisMethodIndex = index
                    hoverEnabled: true
                    ToolTip.visible: methodBox.hovered && !methodBox.popup.visible
                    ToolTip.text: "Cost basis method"
                    ToolTip.delay: 600
                }
                // The user's choice would end a plain binding; a refused index is announced again
                // so that the box goes back to the stored method.
                Binding {
                    target: methodBox
                    property: "currentIndex"
                    value: root.viewModel.selectedCostBasisMethodIndex
                }
                Button {
                    objectName: "FetchPricesButton"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Fetch prices"
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    enabled: root.viewModel.fetchPricesCommand.canExecute
                    onClicked: root.viewModel.fetchPricesCommand.execute()
                }
                Button {
                    objectName: "AddPriceButton"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Add price"
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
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
                    objectName: "PriceStatusText"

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
                objectName: "RealizedCard"
                label: "Realized gain/loss"
                amount: Converters.currencySigned.convert(root.viewModel.totalRealized)
            }
            TotalCard {
                objectName: "UnrealizedCard"
                label: "Unrealized gain/loss"
                amount: Converters.currencySigned.convert(root.viewModel.totalUnrealized)
            }
        }

        // 4. The commodities, with the progress bar over the top.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            DataGrid {
                id: commodityGrid
                objectName: "CommodityGrid"

                anchors.fill: parent
                model: root.viewModel.rows
                // The selected row opens into its lots and sales; no selection closes them all.
                detailsItem: commodityGrid.controller.selectionRevision >= 0
                             && commodityGrid.controller.selectedCount === 1
                             ? commodityGrid.controller.selectedItems()[0] : null
                rowDetails: Component {
                    Item {
                        id: commodityDetails
                        objectName: "CommodityDetails"

                        readonly property var row:
                            (parent as DataGridRowLoader)?.row ?? null

                        implicitHeight: details.implicitHeight + 12

                        ColumnLayout {
                            id: details

                            x: 16
                            y: 6
                            width: Math.max(0, parent.width - 32)
                            spacing: 6

                            DetailCaption {
                                objectName: "OpenLotsCaption"
                                visible: commodityDetails.row?.hasOpenLots ?? false
                                text: "Open lots"
                            }
                            Column {
                                objectName: "OpenLots"
                                Layout.fillWidth: true
                                visible: commodityDetails.row?.hasOpenLots ?? false

                                Repeater {
                                    model: commodityDetails.row ? commodityDetails.row.openLots : null

                                    DetailLine {
                                        required property OpenLotRowViewModel item

                                        objectName: "OpenLot"
                                        width: parent ? parent.width : 0
                                        texts: [item.acquired, item.quantity, item.unitCost,
                                                item.marketValue, item.gainLoss]
                                    }
                                }
                            }
                            DetailCaption {
                                objectName: "RealizedCaption"
                                visible: commodityDetails.row?.hasRealizedEvents ?? false
                                text: "Realized"
                            }
                            Column {
                                objectName: "RealizedEvents"
                                Layout.fillWidth: true
                                visible: commodityDetails.row?.hasRealizedEvents ?? false

                                Repeater {
                                    model: commodityDetails.row ? commodityDetails.row.realizedEvents : null

                                    Column {
                                        id: sale

                                        required property RealizedEventRowViewModel item

                                        objectName: "RealizedEvent"
                                        width: parent ? parent.width : 0
                                        topPadding: 1
                                        bottomPadding: 1

                                        DetailLine {
                                            id: saleLine

                                            width: sale.width
                                            texts: [sale.item.date, sale.item.quantity,
                                                    sale.item.cost, sale.item.proceeds,
                                                    sale.item.gain]
                                        }
                                        Text {
                                            objectName: "ConsumedLots"
                                            x: saleLine.firstColumn
                                            width: Math.max(0, sale.width - saleLine.firstColumn)
                                            text: sale.item.consumedLots
                                            font.pixelSize: 11
                                            color: Theme.contentMuted
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                columns: [
                    DataGridColumn {
                        header: "Commodity"
                        width: Math.ceil(commodityWidths.implicitWidth) + 12
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.commodity ?? "" } }
                    },
                    DataGridColumn {
                        header: "Held"
                        star: true
                        minWidth: root.amountMinWidth
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.heldDisplay ?? "" } }
                    },
                    DataGridColumn {
                        header: "Realized"
                        star: true
                        minWidth: root.amountMinWidth
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.realizedDisplay ?? "" } }
                    },
                    DataGridColumn {
                        header: "Basis"
                        star: true
                        minWidth: root.amountMinWidth
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.basisDisplay ?? "" } }
                    },
                    DataGridColumn {
                        header: "Market"
                        star: true
                        minWidth: root.amountMinWidth
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.marketValueDisplay ?? "" } }
                    },
                    DataGridColumn {
                        header: "Unrealized"
                        star: true
                        minWidth: root.amountMinWidth
                        readOnly: true
                        display: Component { CellText { text: cell?.row?.unrealizedDisplay ?? "" } }
                    }
                ]

                // One row at a time; Control on the selected row clears the selection.
                onPreviewCellPressed: (press) => {
                    const toggling = (press.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
                    if (toggling && commodityGrid.controller.isSelected(press.item))
                        commodityGrid.controller.clearSelection()
                    else
                        commodityGrid.controller.select(press.row)
                    press.accepted = true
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
