import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A category group: expander, name (renamed in place), add-category button and totals; a table
// band when wide, the top of a card when narrow (one set of controls restyled, so a width change
// keeps an edit in progress). A tap selects the group.
Item {
    id: root

    required property CategoryGroupViewModel group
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
        const row = root.group;
        return row ? row[name] : root.defaults[name];
    }


    readonly property bool narrow: root.plan.isNarrow

    implicitHeight: frame.height + (root.narrow ? 8 : 0)

    TapHandler {
        onTapped: eventPoint => {
            const inEditor = editor.mapFromItem(root, eventPoint.position.x, eventPoint.position.y);
            if (editor.visible && editor.contains(inEditor))
                return;
            // Taking the focus ends an edit in progress elsewhere, as leaving its box does.
            // The tap selects first, while the rows stand: ending a rename can remake them, this
            // one among them, and then nothing of this row may be read (a row the rename dropped
            // would be selected, or the compiled handler would look up the destroyed row).
            root.plan.select(root.group);
            root.forceActiveFocus();
        }
    }

    Rectangle {
        id: frame
        objectName: root.narrow ? "GroupCard" : "GroupBand"

        x: root.narrow ? 8 : 0
        y: root.narrow ? 8 : 0
        width: root.width - 2 * frame.x
        height: layout.implicitHeight + 20
        radius: root.narrow ? 8 : 0
        color: root.value("isSelected") ? Theme.selectedRowHighlight : Theme.surfaceRaised

        // The card's bottom corners stay square: it continues into the categories below.
        Rectangle {
            visible: root.narrow
            anchors.bottom: parent.bottom
            width: parent.width
            height: 8
            color: parent.color
        }

        RowLayout {
            id: layout

            anchors.fill: parent
            anchors.leftMargin: root.narrow ? 12 : 16
            anchors.rightMargin: root.narrow ? 12 : 16
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 0

            Button {
                id: expander
                objectName: "ExpanderButton"

                Layout.alignment: Qt.AlignVCenter
                padding: 4
                implicitWidth: root.narrow ? 44 : implicitContentWidth + 8
                implicitHeight: root.narrow ? 44 : implicitContentHeight + 8
                onClicked: root.value("toggleExpandedCommand").execute()

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                background: Item {}
                contentItem: Text {
                    text: root.value("isExpanded") ? "▼" : "▶"
                    font.pixelSize: root.narrow ? 14 : 12
                    color: Theme.contentPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                Layout.leftMargin: 4
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: root.narrow
                implicitWidth: root.value("isEditing") ? editor.implicitWidth : nameText.implicitWidth
                implicitHeight: Math.max(nameText.implicitHeight, editor.implicitHeight)

                Text {
                    id: nameText
                    objectName: "GroupName"

                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    visible: !root.value("isEditing")
                    text: root.value("name")
                    font.pixelSize: root.narrow ? 16 : 14
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                    elide: Text.ElideRight
                }
                InlineNameEditor {
                    id: editor
                    objectName: "RowNameEditor"

                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(160, implicitWidth)
                    row: root.group
                    name: root.value("name")
                    rowEditing: root.value("isEditing")
                    onNameEdited: edited => root.group && (root.group.name = edited)
                    font.pixelSize: root.narrow ? 16 : 14
                    font.weight: Font.DemiBold
                }
            }
            Button {
                id: addCategory
                objectName: "AddCategoryButton"

                Layout.alignment: Qt.AlignVCenter
                Layout.leftMargin: 2
                padding: root.narrow ? 8 : 4
                implicitWidth: Math.max(root.narrow ? 44 : 0, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(root.narrow ? 44 : 0, implicitContentHeight + topPadding + bottomPadding)
                enabled: root.value("addCategoryCommand").canExecute
                onClicked: root.value("addCategoryCommand").execute()
                ToolTip.text: "Add category to this group"
                ToolTip.visible: !root.narrow && addCategory.hovered
                ToolTip.delay: 500

                background: Rectangle {
                    color: addCategory.hovered ? Theme.overlayLight : "transparent"
                    radius: 4
                }
                contentItem: Text {
                    text: MaterialIcons.glyph("Plus")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: root.narrow ? 18 : 14
                    color: Theme.contentPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                visible: !root.narrow
                Layout.fillWidth: true
            }
            Text {
                objectName: "GroupBudgeted"
                visible: !root.narrow
                // Several commodities: one line each, never cut off.
                Layout.preferredWidth: Math.max(120, implicitWidth)
                text: root.value("totalBudgetedText").split(" + ").join("\n")
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
                horizontalAlignment: Text.AlignRight
            }
            Text {
                objectName: "GroupActivity"
                visible: !root.narrow
                // Several commodities: one line each, never cut off.
                Layout.preferredWidth: Math.max(120, implicitWidth)
                text: root.value("totalActivityText").split(" + ").join("\n")
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
                horizontalAlignment: Text.AlignRight
            }
            Item {
                Layout.preferredWidth: root.narrow ? pill.implicitWidth : Math.max(120, pill.implicitWidth)
                implicitHeight: pill.implicitHeight
                Layout.alignment: Qt.AlignVCenter

                PlanAmountPill {
                    id: pill
                    objectName: "AvailablePill"

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    amount: root.value("totalAvailable")
                    text: root.value("totalAvailableText").split(" + ").join("\n")
                    horizontalPadding: root.narrow ? 10 : 8
                    verticalPadding: root.narrow ? 4 : 3
                }
            }
        }

        Rectangle {
            visible: !root.narrow
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }
}
