pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The YNAB review step: the counts of the re-import, the records YNAB modified as conflict cards
// (keep the journal's version or take YNAB's), the budget allocations that differ, and the
// footer's Back, two-press Cancel and Next. A press that no control takes disarms Cancel.
Item {
    id: root
    objectName: "YnabImportReviewView"

    required property YnabImportReviewViewModel viewModel

    function disarmCancel() {
        if (root.viewModel.isCancelArmed)
            root.viewModel.isCancelArmed = false;
    }

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onPressedChanged: if (pressed) root.disarmCancel()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceBg
    }

    component SummaryText: Label {
        font.pixelSize: 13
        color: Theme.contentPrimary
    }
    component FooterButton: Button {
        id: footerButton

        property bool armed: false

        leftPadding: 12
        rightPadding: 12
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 12
        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: footerButton.armed ? Theme.destructive : "transparent"
            border.width: 1
            border.color: footerButton.armed ? Theme.destructive : Theme.borderSubtle
        }
        contentItem: Label {
            text: footerButton.text
            font: footerButton.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: footerButton.armed ? Theme.contentOnColor : Theme.contentFaded
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            id: header

            objectName: "YnabReviewHeader"
            Layout.fillWidth: true
            implicitHeight: title.implicitHeight + 24

            Label {
                id: title

                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Import Review"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: header.headerPalette.windowText
            }
        }

        Rectangle {
            objectName: "YnabReviewError"
            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: errorText.implicitHeight + 16
            color: Theme.destructive

            TextEdit {
                id: errorText

                anchors.fill: parent
                anchors.margins: 8
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                text: root.viewModel.errorMessage
                color: Theme.contentOnColor
            }
        }

        ScrollView {
            id: scroll

            objectName: "YnabReviewScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth - 32
                x: 16
                spacing: 12

                // The page scrolls, so presses inside it do not reach the page's own handler.
                TapHandler {
                    gesturePolicy: TapHandler.DragThreshold
                    onPressedChanged: if (pressed) root.disarmCancel()
                }

                Item { implicitHeight: 0 }

                // ---- summary ----
                ColumnLayout {
                    objectName: "YnabReviewSummary"
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        Layout.bottomMargin: 4
                        text: "Summary"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.contentPrimary
                    }
                    Flow {
                        objectName: "YnabSummaryCounts"
                        Layout.fillWidth: true
                        spacing: 4

                        SummaryText { text: root.viewModel.newTransactionCount; font.weight: Font.DemiBold }
                        SummaryText { text: "new records" }
                        SummaryText { text: "  " }
                        SummaryText { text: root.viewModel.newBudgetAllocationCount; font.weight: Font.DemiBold }
                        SummaryText { text: "budget allocations" }
                        SummaryText { text: "  " }
                        SummaryText { text: root.viewModel.skippedCount; font.weight: Font.DemiBold }
                        SummaryText { text: "unchanged" }
                    }
                    Flow {
                        objectName: "YnabSummaryNewAccounts"
                        Layout.fillWidth: true
                        visible: root.viewModel.newAccountCount !== 0
                        spacing: 4

                        SummaryText { text: root.viewModel.newAccountCount; font.weight: Font.DemiBold }
                        SummaryText { text: "new accounts" }
                        SummaryText { text: "  " }
                        SummaryText { text: root.viewModel.newCategoryCount; font.weight: Font.DemiBold }
                        SummaryText { text: "new categories" }
                    }
                    Label {
                        objectName: "YnabNoChangesNote"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        visible: !root.viewModel.hasChanges
                        wrapMode: Text.Wrap
                        text: "No changes to apply. All YNAB records match the current journal."
                        font.pixelSize: 13
                        font.italic: true
                        color: Theme.contentSecondary
                    }
                }

                // ---- modified records ----
                Rectangle {
                    objectName: "YnabModifiedCard"
                    Layout.fillWidth: true
                    implicitHeight: modifiedColumn.implicitHeight + 24
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.warning

                    ColumnLayout {
                        id: modifiedColumn

                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8

                        RowLayout {
                            spacing: 6
                            Label {
                                text: "Modified Records"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                objectName: "YnabModifiedCount"
                                visible: root.viewModel.hasModifications
                                text: "(" + modifiedRepeater.count + ")"
                                font.pixelSize: 13
                                color: Theme.warning
                            }
                        }
                        Label {
                            objectName: "YnabNoModifications"
                            visible: !root.viewModel.hasModifications
                            text: "No conflicts found."
                            font.pixelSize: 12
                            font.italic: true
                            color: Theme.contentSecondary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: root.viewModel.hasModifications
                            spacing: 8

                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "These records exist in your journal but differ in YNAB. Choose which version to keep."
                                font.pixelSize: 12
                                color: Theme.contentSecondary
                            }
                            Repeater {
                                id: modifiedRepeater

                                model: root.viewModel.modifications
                                delegate: ConflictHunkCard {
                                    required property ConflictHunkViewModel item
                                    required property int index

                                    objectName: "YnabModification" + index
                                    Layout.fillWidth: true
                                    viewModel: item
                                    leftHeader: "Current Journal"
                                    rightHeader: "YNAB"
                                }
                            }
                        }
                    }
                }

                // ---- budget conflicts ----
                Rectangle {
                    objectName: "YnabBudgetCard"
                    Layout.fillWidth: true
                    implicitHeight: budgetColumn.implicitHeight + 24
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.warning

                    ColumnLayout {
                        id: budgetColumn

                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8

                        RowLayout {
                            spacing: 6
                            Label {
                                text: "Budget Conflicts"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                objectName: "YnabBudgetCount"
                                visible: root.viewModel.hasBudgetConflicts
                                text: "(" + budgetRepeater.count + ")"
                                font.pixelSize: 13
                                color: Theme.warning
                            }
                        }
                        Label {
                            objectName: "YnabNoBudgetConflicts"
                            visible: !root.viewModel.hasBudgetConflicts
                            text: "No conflicts found."
                            font.pixelSize: 12
                            font.italic: true
                            color: Theme.contentSecondary
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: root.viewModel.hasBudgetConflicts
                            wrapMode: Text.Wrap
                            text: "These budget allocations differ between your journal and YNAB."
                            font.pixelSize: 12
                            color: Theme.contentSecondary
                        }
                        Repeater {
                            id: budgetRepeater

                            model: root.viewModel.budgetConflicts
                            delegate: Rectangle {
                                id: conflictRow

                                required property YnabBudgetConflictViewModel item
                                required property int index

                                objectName: "YnabBudgetConflict" + index
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                Layout.bottomMargin: 2
                                visible: root.viewModel.hasBudgetConflicts
                                implicitHeight: conflictLayout.implicitHeight + 16
                                radius: 4
                                color: "transparent"
                                border.width: 1
                                border.color: Theme.contentMuted

                                RowLayout {
                                    id: conflictLayout

                                    anchors.fill: parent
                                    anchors.margins: 8
                                    spacing: 8

                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0

                                        Label {
                                            objectName: "ConflictTitle"
                                            Layout.fillWidth: true
                                            elide: Text.ElideRight
                                            text: conflictRow.item.month + " " + "  " + " " + conflictRow.item.categoryName
                                            font.pixelSize: 13
                                            font.weight: Font.DemiBold
                                            color: Theme.contentPrimary
                                        }
                                        Flow {
                                            Layout.fillWidth: true
                                            Layout.topMargin: 2
                                            spacing: 2

                                            Row {
                                                objectName: "ConflictCurrent"
                                                rightPadding: 14

                                                Label {
                                                    text: "Current: "
                                                    font.pixelSize: 12
                                                    color: Theme.contentSecondary
                                                }
                                                Label {
                                                    objectName: "ConflictCurrentAmount"
                                                    text: " " + conflictRow.item.currentAmount
                                                    font.pixelSize: 12
                                                    color: Theme.contentPrimary
                                                }
                                            }
                                            Row {
                                                objectName: "ConflictYnab"
                                                rightPadding: 14

                                                Label {
                                                    text: "YNAB: "
                                                    font.pixelSize: 12
                                                    color: Theme.contentSecondary
                                                }
                                                Label {
                                                    objectName: "ConflictYnabAmount"
                                                    text: " " + conflictRow.item.ynabAmount
                                                    font.pixelSize: 12
                                                    color: Theme.contentPrimary
                                                }
                                            }
                                        }
                                    }
                                    Switch {
                                        objectName: "UseYnabSwitch"
                                        Layout.alignment: Qt.AlignVCenter
                                        text: "Use YNAB"
                                        checked: conflictRow.item.useYnab
                                        onToggled: conflictRow.item.useYnab = checked
                                    }
                                }
                            }
                        }
                    }
                }

                Item { implicitHeight: 0 }
            }
        }

        Rectangle {
            objectName: "YnabReviewFooter"
            Layout.fillWidth: true
            implicitHeight: footerRow.implicitHeight + 20
            color: Theme.surfaceRaised

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }

            RowLayout {
                id: footerRow

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                FooterButton {
                    objectName: "YnabBackButton"
                    text: "◀ Back"
                    onClicked: root.viewModel.backCommand.execute()
                }
                FooterButton {
                    objectName: "YnabCancelButton"
                    text: "Cancel"
                    armed: root.viewModel.isCancelArmed
                    onClicked: root.viewModel.cancelCommand.execute()
                }
                Button {
                    id: nextButton

                    objectName: "YnabNextButton"
                    Layout.minimumWidth: 160
                    text: "Next: Review ▶"
                    leftPadding: 24
                    rightPadding: 24
                    topPadding: 10
                    bottomPadding: 10
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    onClicked: root.viewModel.nextCommand.execute()

                    background: Rectangle {
                        radius: 4
                        color: Theme.positive
                    }
                    contentItem: Label {
                        text: nextButton.text
                        font: nextButton.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.contentOnColor
                    }
                }
            }
        }
    }
}
