pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A category of the plan: name (renamed in place), the amount assigned this month, activity and
// the available pill that opens the move-money popup. Wide, a table row whose amount box writes
// on Enter and when it loses the focus; narrow, a card whose assign button opens a small popup.
// One set of controls restyled, so a width change keeps the selection, an edit and the values.
Item {
    id: root

    required property CategoryRowViewModel row
    required property PlanViewModel plan
    // The plan view remembers whose amount box Enter was pressed in (the row tells it with
    // `amountEntered`), so the box of the same category takes the focus back after the reload that
    // the write causes; empty when none.
    property string amountFocusPath: ""

    signal amountEntered(string path)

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
    readonly property alias amountBox: amountBox

    implicitHeight: frame.height + (root.narrow ? 4 : 0)

    Component.onCompleted: {
        if (root.amountFocusPath === "")
            return;
        if (root.amountFocusPath === root.value("path"))
            amountFocusTimer.start();
    }

    // Hands the box's text to the row when it differs from what the row shows.
    function writeBack(text) {
        if (text !== root.value("budgetedAmount"))
            root.row && (root.row.budgetedAmount = text);
    }

    // Once placed: only while no other text box than an amount box (the old one, about to go)
    // has taken the focus meanwhile.
    function takeAmountFocus() {
        // Kept until the user presses elsewhere: a write can be followed by more than one reload.
        if (root.amountFocusPath === "" || root.amountFocusPath !== root.value("path"))
            return;
        const focused = root.Window.activeFocusItem;
        const typing = focused !== null
                       && ((focused as TextInput) !== null || (focused as TextEdit) !== null)
                       && focused.objectName !== "AssignedAmountBox";
        if (!typing)
            amountBox.forceActiveFocus();
    }

    function enter() {
        root.amountEntered(root.value("path"));
        root.writeBack(amountBox.text);
    }

    // Work that waits for the pending layout and input; timers die with the row, unlike
    // Qt.callLater's queued calls.
    Timer {
        id: amountFocusTimer

        interval: 0
        onTriggered: root.takeAmountFocus()
    }
    Timer {
        id: selectAllTimer

        interval: 0
        onTriggered: amountBox.selectAll()
    }

    TapHandler {
        onTapped: eventPoint => {
            const inEditor = editor.mapFromItem(root, eventPoint.position.x, eventPoint.position.y);
            if (editor.visible && editor.contains(inEditor))
                return;
            const inBox = amountBox.mapFromItem(root, eventPoint.position.x, eventPoint.position.y);
            if (amountBox.visible && amountBox.contains(inBox))
                return;
            // Taking the focus ends an edit in progress elsewhere (a rename or an amount box
            // writes its text back as it loses the focus).
            // The tap selects first, while the rows stand: ending a rename can remake them, this
            // one among them, and then nothing of this row may be read (a row the rename dropped
            // would be selected, or the compiled handler would look up the destroyed row).
            root.plan.select(root.row);
            root.forceActiveFocus();
        }
    }

    Rectangle {
        id: frame
        objectName: root.narrow ? "CategoryCard" : "CategoryBand"

        x: root.narrow ? 8 : 0
        y: root.narrow ? 2 : 0
        width: root.width - 2 * frame.x
        height: root.narrow ? layout.implicitHeight + 20
                            : Math.max(Theme.listRowHeight, layout.implicitHeight)
        radius: root.narrow ? 6 : 0
        color: root.value("isSelected") ? Theme.selectedRowHighlight : "transparent"

        ColumnLayout {
            id: layout

            anchors.fill: parent
            anchors.leftMargin: root.narrow ? 12 : 16
            anchors.rightMargin: root.narrow ? 12 : 16
            anchors.topMargin: root.narrow ? 10 : 0
            anchors.bottomMargin: root.narrow ? 10 : 0
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: !root.narrow
                spacing: 0

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: root.narrow ? 0 : 40
                    implicitHeight: Math.max(nameText.implicitHeight,
                                             editor.visible ? editor.implicitHeight : 0)

                    Text {
                        id: nameText
                        objectName: "CategoryName"

                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        visible: !root.value("isEditing")
                        text: root.value("name")
                        font.pixelSize: root.narrow ? 16 : 13
                        font.weight: root.narrow ? Font.DemiBold : Font.Normal
                        color: Theme.contentPrimary
                        elide: Text.ElideRight
                    }
                    InlineNameEditor {
                        id: editor
                        objectName: "RowNameEditor"

                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(160, Math.min(parent.width, 320))
                        row: root.row
                        name: root.value("name")
                        rowEditing: root.value("isEditing")
                        onNameEdited: edited => root.row && (root.row.name = edited)
                        font.pixelSize: root.narrow ? 16 : 13
                        font.weight: root.narrow ? Font.DemiBold : Font.Normal
                    }
                }
                TextField {
                    id: amountBox
                    objectName: "AssignedAmountBox"

                    visible: !root.narrow
                    Layout.preferredWidth: 120
                    Layout.alignment: Qt.AlignVCenter
                    padding: 4
                    horizontalAlignment: TextInput.AlignRight
                    verticalAlignment: TextInput.AlignVCenter
                    selectByMouse: true
                    text: root.value("budgetedAmount")
                    background: Item {}
                    // Focusing by pointer or by Tab selects the whole amount, once the press
                    // that gave the focus has placed its caret.
                    onActiveFocusChanged: {
                        if (amountBox.activeFocus)
                            selectAllTimer.start();
                        else
                            root.writeBack(amountBox.text);
                    }
                    // Enter writes and keeps the focus here.
                    Keys.onReturnPressed: event => {
                        event.accepted = true;
                        root.enter();
                    }
                    Keys.onEnterPressed: event => {
                        event.accepted = true;
                        root.enter();
                    }
                }
                PlanLinkButton {
                    objectName: "ActivityButton"
                    visible: !root.narrow
                    Layout.preferredWidth: 120
                    text: root.value("activityText")
                    onClicked: root.value("viewActivityCommand").execute()
                }
                Item {
                    Layout.preferredWidth: root.narrow ? pillButton.implicitWidth : 120
                    Layout.alignment: Qt.AlignVCenter
                    implicitHeight: pillButton.implicitHeight

                    Button {
                        id: pillButton
                        objectName: "AvailableButton"

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        padding: 0
                        onClicked: root.value("showMoveMoneyCommand").execute()

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }

                        background: Item {}
                        contentItem: PlanAmountPill {
                            objectName: "AvailablePill"
                            amount: root.value("available")
                            text: root.value("availableText")
                            horizontalPadding: root.narrow ? 10 : 8
                            verticalPadding: root.narrow ? 4 : 3
                        }
                    }
                }
            }

            Flow {
                visible: root.narrow
                Layout.fillWidth: true
                spacing: 16

                Button {
                    id: assignButton
                    objectName: "AssignButton"

                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 4
                    bottomPadding: 4
                    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
                    onClicked: assignPopup.open()

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    background: Item {}
                    contentItem: RowLayout {
                        spacing: 4

                        Text {
                            text: MaterialIcons.glyph("Pencil")
                            font.family: MaterialIcons.fontFamily
                            font.pixelSize: 14
                            color: Theme.contentMuted
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            text: "Assigned:"
                            font.pixelSize: 14
                            color: Theme.contentMuted
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            text: root.value("budgetedText")
                            font.pixelSize: 14
                            color: Theme.contentPrimary
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }

                    Popup {
                        id: assignPopup
                        objectName: "AssignPopup"

                        y: assignButton.height
                        padding: 12
                        onOpened: assignBox.forceActiveFocus()

                        background: Rectangle {
                            color: Theme.surfaceRaised
                            border.color: Theme.borderSubtle
                            radius: 8
                        }
                        // A plain child filling the popup's content item, as it would if it were that
                        // item: the ids inside would keep the popup from making its content late.
                        ColumnLayout {
                            anchors.fill: parent
                            spacing: 8

                            Text {
                                Layout.minimumWidth: 200
                                text: "Assign amount..."
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            TextField {
                                id: assignBox
                                objectName: "AssignFlyoutBox"

                                Layout.fillWidth: true
                                font.pixelSize: 16
                                placeholderText: "0.00"
                                text: root.value("budgetedAmount")
                                // Written when the box loses the focus (closing the popup too).
                                onActiveFocusChanged: {
                                    if (!assignBox.activeFocus)
                                        root.writeBack(assignBox.text);
                                }
                            }
                        }
                    }
                }
                Button {
                    id: activityButton
                    objectName: "NarrowActivityButton"

                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 4
                    bottomPadding: 4
                    implicitHeight: Math.max(44, implicitContentHeight + topPadding + bottomPadding)
                    onClicked: root.value("viewActivityCommand").execute()

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    background: Item {}
                    contentItem: RowLayout {
                        spacing: 4

                        Text {
                            text: "Activity:"
                            font.pixelSize: 14
                            color: Theme.contentMuted
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            text: root.value("activityText")
                            font.pixelSize: 14
                            color: Theme.contentPrimary
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }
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

    Popup {
        id: moveMoney
        objectName: "MoveMoneyPopup"

        x: Math.max(0, root.width - moveMoney.width - 16)
        y: root.height
        padding: 16
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onOpened: moveAmount.forceActiveFocus()
        onClosed: root.row && (root.row.isMoveMoneyOpen = false)
        // Follows the row's open state (a property rather than a connection to the row, which a
        // reload may delete first).
        readonly property bool wanted: root.value("isMoveMoneyOpen")

        onWantedChanged: moveMoney.wanted ? moveMoney.open() : moveMoney.close()
        Component.onCompleted: {
            if (moveMoney.wanted)
                moveMoney.open();
        }


        background: Rectangle {
            color: Theme.surfaceRaised
            border.color: Theme.borderSubtle
            border.width: 1
            radius: 8
        }
        // The popup's content lives in the window's overlay and goes after the row: its bindings
        // may run once more while the row is torn down. A plain child filling the popup's content
        // item, as it would if it were that item: the ids inside would keep the popup from making
        // its content late.
        ColumnLayout {
            anchors.fill: parent
            spacing: 8

            Text {
                Layout.minimumWidth: 250
                text: "Move Money"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
            }
            TextField {
                id: moveAmount
                objectName: "MoveAmountBox"

                Layout.fillWidth: true
                font.pixelSize: 14
                placeholderText: "Amount"
                text: root.value("moveAmountText")
                onTextEdited: root.row && (root.row.moveAmountText = moveAmount.text)
            }
            ComboBox {
                id: moveTarget
                objectName: "MoveTargetBox"

                Layout.fillWidth: true
                model: root.value("moveTargetCategories")
                textRole: "fullName"
                currentIndex: moveTarget.model.indexOf(root.value("moveTargetCategory"))
                displayText: moveTarget.currentIndex < 0 ? "To category..." : moveTarget.currentText
                onActivated: index => root.row && (root.row.moveTargetCategory = moveTarget.model[index])

                // Names are shown as text: an "&" ("Phone & Internet") is no shortcut mark.
                delegate: ItemDelegate {
                    id: targetOption

                    required property var modelData
                    required property int index

                    objectName: "MoveTargetOption"
                    width: moveTarget.width
                    highlighted: moveTarget.highlightedIndex === targetOption.index
                    contentItem: Text {
                        text: targetOption.modelData.fullName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.contentPrimary
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                Button {
                    objectName: "CancelMoveButton"
                    text: "Cancel"
                    onClicked: root.value("cancelMoveMoneyCommand").execute()
                }
                Button {
                    id: okButton
                    objectName: "MoveOkButton"

                    text: "OK"
                    enabled: root.value("executeMoveMoneyCommand").canExecute
                    onClicked: root.value("executeMoveMoneyCommand").execute()

                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: Theme.accentPrimary
                        opacity: okButton.enabled ? (okButton.down ? 0.8 : 1) : 0.5
                    }
                    contentItem: Text {
                        text: okButton.text
                        color: Theme.contentOnColor
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
