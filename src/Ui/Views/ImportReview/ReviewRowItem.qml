import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// One reconciled row of the review on the twelve columns: class pill, status dot, date, payee,
// memo and category (edited in place on rows the user may change), the amounts and balances,
// and the accept check that flips the row's choice through the review.
Item {
    id: rowItem
    objectName: "ReviewRow"

    required property ImportReviewRowViewModel row
    required property ImportReviewViewModel review
    required property ReviewGrid grid
    required property ReviewPageStyle pageStyle
    // Called when an editor ends, so that the page takes the keys again.
    property var editEndedByKey: null

    implicitHeight: 30

    function endEdit(byKey: bool) {
        // Called through a local: the property holds a function, which QML cannot type.
        const ended = rowItem.editEndedByKey;
        if (byKey && ended)
            ended();
    }

    // A hairline under every row.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.3
        color: Theme.borderSubtle
    }

    Item {
        id: content
        objectName: "RowContent"

        anchors.fill: parent
        opacity: rowItem.row?.isMatched ? 0.45 : 1

        ReviewCell {
            grid: rowItem.grid
            column: 0
            Rectangle {
                objectName: "ClassPill"
                anchors.centerIn: parent
                width: pillText.implicitWidth + 10
                height: pillText.implicitHeight + 2
                radius: 3
                color: rowItem.pageStyle.pillBackground(rowItem.row?.classification ?? -1)

                Text {
                    id: pillText
                    objectName: "ClassPillText"
                    anchors.centerIn: parent
                    text: rowItem.row?.pillText ?? ""
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.5
                    color: rowItem.pageStyle.pillForeground(rowItem.row?.classification ?? -1)
                }
                HoverHandler {
                    id: pillHover
                }
                ToolTip.visible: pillHover.hovered && (rowItem.row?.pillTooltip ?? "") !== ""
                ToolTip.text: rowItem.row?.pillTooltip ?? ""
                ToolTip.delay: 500
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 1
            Rectangle {
                objectName: "StatusDot"
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: rowItem.pageStyle.statusDot(rowItem.row?.status ?? -1)

                HoverHandler {
                    id: dotHover
                }
                ToolTip.visible: dotHover.hovered
                ToolTip.text: ReviewFormat.statusName(rowItem.row?.status ?? -1)
                ToolTip.delay: 500
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 2
            Text {
                objectName: "DateText"
                anchors.fill: parent
                leftPadding: 6
                rightPadding: 6
                verticalAlignment: Text.AlignVCenter
                text: rowItem.row ? ReviewFormat.monthDay(rowItem.row.date) : ""
                font.pixelSize: 12
                color: Theme.contentPrimary
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 3
            ReviewTextCell {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                field: "Payee"
                row: rowItem.row
                text: rowItem.row?.payee ?? ""
                editing: rowItem.row?.isEditingPayee ?? false
                onEditRequested: rowItem.row.isEditingPayee = true
                onEdited: value => rowItem.row.payee = value
                onEditEnded: byKey => {
                    rowItem.row.isEditingPayee = false;
                    rowItem.endEdit(byKey);
                }
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 4
            ReviewTextCell {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                field: "Memo"
                row: rowItem.row
                text: rowItem.row?.memo ?? ""
                editing: rowItem.row?.isEditingMemo ?? false
                onEditRequested: rowItem.row.isEditingMemo = true
                onEdited: value => rowItem.row.memo = value
                onEditEnded: byKey => {
                    rowItem.row.isEditingMemo = false;
                    rowItem.endEdit(byKey);
                }
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 5
            ReviewCategoryCell {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                row: rowItem.row
                review: rowItem.review
                onEditEnded: byKey => rowItem.endEdit(byKey)
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 6
            ReviewNumber {
                objectName: "BankAmountText"
                anchors.fill: parent
                visible: rowItem.row?.hasBankRecord ?? false
                amount: rowItem.row?.bankAmount
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 7
            ReviewNumber {
                objectName: "OurAmountText"
                anchors.fill: parent
                amount: rowItem.row?.resolvedOurAmount
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 8
            ReviewNumber {
                objectName: "BankBalanceText"
                anchors.fill: parent
                amount: rowItem.row?.bankBalance
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 9
            ReviewNumber {
                objectName: "OurBalanceText"
                anchors.fill: parent
                amount: rowItem.row?.ourBalance
            }
        }
        ReviewCell {
            objectName: "DiffCell"
            grid: rowItem.grid
            column: 10
            ReviewNumber {
                objectName: "DiffText"
                anchors.fill: parent
                amount: rowItem.row?.diff
                font.weight: Font.DemiBold
                color: rowItem.pageStyle.difference(rowItem.row?.diff)
            }
        }
        ReviewCell {
            grid: rowItem.grid
            column: 11
            CheckBox {
                objectName: "AcceptCheck"
                anchors.centerIn: parent
                visible: rowItem.row?.hasResolve ?? false
                padding: 0
                text: ""
                // The tick follows the row; a click asks the review to flip the choice.
                checked: rowItem.row?.isAccepted ?? false
                nextCheckState: function () {
                    return checkState;
                }
                onClicked: rowItem.review.setResolveCommand.execute(rowItem.row)
                ToolTip.visible: hovered && (rowItem.row?.acceptTooltip ?? "") !== ""
                ToolTip.text: rowItem.row?.acceptTooltip ?? ""
                ToolTip.delay: 500
            }
        }
    }

    // Drawn over the cells, never in the pointer's way.
    ReviewAccentMark {
        grid: rowItem.grid
    }
}
