import QtQuick
import Quintavel.Ui

// The foot of an open period: its end balances and, unless its rows come in several batches,
// its difference; tinted red while the balances disagree, green otherwise.
Rectangle {
    id: footer
    objectName: "PeriodFooter"

    required property ReviewPeriodViewModel period
    required property ReviewGrid grid

    implicitHeight: 35
    color: footer.period?.hasDiscrepancy ? Theme.destructiveTint : Theme.positiveBgTint

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderSubtle
    }

    Item {
        anchors.fill: parent
        anchors.bottomMargin: 1

        ReviewCell {
            grid: footer.grid
            column: 8
            ReviewNumber {
                objectName: "BankEndBalanceText"
                anchors.fill: parent
                amount: footer.period?.bankEndBalance
                font.weight: Font.DemiBold
            }
        }
        ReviewCell {
            grid: footer.grid
            column: 9
            ReviewNumber {
                objectName: "OurEndBalanceText"
                anchors.fill: parent
                amount: footer.period?.ourEndBalance
                font.weight: Font.DemiBold
            }
        }
        ReviewCell {
            objectName: "DiffCell"
            grid: footer.grid
            column: 10
            ReviewNumber {
                objectName: "PeriodDiffText"
                anchors.fill: parent
                visible: !(footer.period?.isInterleaved ?? false)
                amount: footer.period?.diff
                font.weight: Font.Bold
                color: footer.period?.hasDiscrepancy ? Theme.warning : Theme.contentFaded
            }
        }
        ReviewAccentMark {
            grid: footer.grid
        }
    }
}
