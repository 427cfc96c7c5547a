import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A collapsed period: its label and summary, "interleaved days" when its rows come in several
// batches, and its end balances and difference. A click opens it.
Rectangle {
    id: band
    objectName: "PeriodBand"

    required property ReviewPeriodViewModel period
    required property ReviewGrid grid

    implicitHeight: 36
    color: band.period?.hasDiscrepancy ? Theme.destructiveTint : "transparent"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 2
        color: Theme.borderSubtle
    }

    AbstractButton {
        id: toggle
        objectName: "PeriodToggle"

        anchors.fill: parent
        anchors.topMargin: 2
        onClicked: band.period.toggleCollapseCommand.execute()
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        // The content is a plain child, filling the button (it has no padding): as its content
        // item it would be made later, and the hover handlers' ids inside it forbid that.
        Item {
            anchors.fill: parent

            ReviewCell {
                grid: band.grid
                column: 0
                lastColumn: 4
                clip: true
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "▶"
                        font.pixelSize: 10
                        color: Theme.contentFaded
                    }
                    Text {
                        objectName: "PeriodLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: band.period?.label ?? ""
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.contentPrimary
                        HoverHandler {
                            id: labelHover
                        }
                        ToolTip.visible: labelHover.hovered && (band.period?.labelTooltip ?? "") !== ""
                        ToolTip.text: band.period?.labelTooltip ?? ""
                        ToolTip.delay: 500
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: " - "
                        font.pixelSize: 12
                        color: Theme.contentFaded
                    }
                    Text {
                        objectName: "PeriodSummary"
                        anchors.verticalCenter: parent.verticalCenter
                        text: band.period?.summaryText ?? ""
                        font.pixelSize: 12
                        color: Theme.contentFaded
                    }
                    Text {
                        objectName: "InterleavedNote"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: band.period?.isInterleaved ?? false
                        text: "interleaved days"
                        font.pixelSize: 11
                        font.italic: true
                        color: Theme.contentFaded
                        HoverHandler {
                            id: noteHover
                        }
                        ToolTip.visible: noteHover.hovered && (band.period?.interleavedTooltip ?? "") !== ""
                        ToolTip.text: band.period?.interleavedTooltip ?? ""
                        ToolTip.delay: 500
                    }
                }
            }
            ReviewCell {
                grid: band.grid
                column: 8
                ReviewNumber {
                    objectName: "BankEndBalanceText"
                    anchors.fill: parent
                    amount: band.period?.bankEndBalance
                }
            }
            ReviewCell {
                grid: band.grid
                column: 9
                ReviewNumber {
                    objectName: "OurEndBalanceText"
                    anchors.fill: parent
                    amount: band.period?.ourEndBalance
                }
            }
            ReviewCell {
                objectName: "DiffCell"
                grid: band.grid
                column: 10
                ReviewNumber {
                    objectName: "PeriodDiffText"
                    anchors.fill: parent
                    amount: band.period?.diff
                    font.weight: Font.DemiBold
                    color: band.period?.hasDiscrepancy ? Theme.warning : Theme.contentFaded
                }
            }
        }
        background: Item {
            FocusRing {
                objectName: "FocusRing"
                shown: toggle.visualFocus
            }
        }
    }

    ReviewAccentMark {
        grid: band.grid
    }
}
