import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The uncategorized records of the month: a table row when wide, a card when narrow. Tapping it
// selects nothing; its activity opens the records.
Item {
    id: root

    required property UncategorizedRowViewModel row
    required property PlanViewModel plan

    // What the bindings read: the row's member, or while a reload tears the row down (its
    // object can go before its bindings), an inert stand-in.
    readonly property var noCommand: ({
        canExecute: false,
        execute: function () {}
    })
    readonly property var defaults: ({
        name: "",
        path: "",
        isEditing: false,
        isSelected: false,
        isExpanded: false,
        isMoveMoneyOpen: false,
        budgetedAmount: "",
        budgetedText: "",
        activityText: "",
        available: 0,
        availableText: "",
        totalBudgetedText: "",
        totalActivityText: "",
        totalAvailable: 0,
        totalAvailableText: "",
        moveAmountText: "",
        moveTargetCategories: [],
        moveTargetCategory: null,
        viewActivityCommand: root.noCommand,
        showMoveMoneyCommand: root.noCommand,
        executeMoveMoneyCommand: root.noCommand,
        cancelMoveMoneyCommand: root.noCommand,
        toggleExpandedCommand: root.noCommand,
        addCategoryCommand: root.noCommand
    })

    function value(name) {
        const row = root.row;
        return row ? row[name] : root.defaults[name];
    }


    readonly property bool narrow: root.plan.isNarrow

    implicitHeight: root.narrow ? card.height + 8 : band.height

    Rectangle {
        id: band
        objectName: "UncategorizedBand"

        visible: !root.narrow
        width: root.width
        height: Math.max(Theme.listRowHeight, bandLayout.implicitHeight + 16)
        color: "transparent"

        RowLayout {
            id: bandLayout

            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 0

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                text: "Uncategorized Records"
                font.weight: Font.DemiBold
                color: Theme.destructive
            }
            Text {
                Layout.preferredWidth: 120
                text: "–"
                color: Theme.contentMuted
                horizontalAlignment: Text.AlignRight
            }
            PlanLinkButton {
                objectName: "UncategorizedActivity"
                Layout.preferredWidth: 120
                text: root.value("activityText")
                onClicked: root.value("viewActivityCommand").execute()
            }
            Item {
                Layout.preferredWidth: 120
                implicitHeight: widePill.implicitHeight

                PlanAmountPill {
                    id: widePill
                    objectName: "AvailablePill"

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    amount: root.value("available")
                    text: root.value("availableText")
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }

    Rectangle {
        id: card
        objectName: "UncategorizedCard"

        visible: root.narrow
        x: 8
        y: 4
        width: root.width - 16
        height: cardLayout.implicitHeight + 20
        radius: 8
        color: Theme.surfaceRaised

        ColumnLayout {
            id: cardLayout

            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 6

            RowLayout {
                Layout.fillWidth: true

                Text {
                    Layout.fillWidth: true
                    text: "Uncategorized Records"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.destructive
                    wrapMode: Text.Wrap
                }
                PlanAmountPill {
                    amount: root.value("available")
                    text: root.value("availableText")
                    horizontalPadding: 10
                    verticalPadding: 4
                }
            }
            PlanLinkButton {
                text: "Activity: " + " " + root.value("activityText")
                fontSize: 14
                textColor: Theme.contentMuted
                alignment: Text.AlignLeft
                onClicked: root.value("viewActivityCommand").execute()
            }
        }
    }
}
