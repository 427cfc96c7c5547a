pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The rule editor over the rules screen: the heading with a way back, the rule's name (its empty
// box shows the name it would be saved under), the match mode, the condition groups, the
// actions, and Cancel and Save, which share the width below 600.
Item {
    id: root
    objectName: "RuleEditorView"

    required property RuleEditorViewModel editor
    property bool narrow: false

    component EditorIcon: Text {
        property string iconName
        property int size: 14

        text: MaterialIcons.glyph(iconName)
        font.family: MaterialIcons.fontFamily
        font.pixelSize: size
        width: size
        height: size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // Arms on the first click and removes on the second (the editor decides which). At rest the
    // icon is drawn in the secondary text colour: "ContentOnColor" would vanish on the light
    // themes' surface.
    component RemoveButton: Button {
        id: removeButton

        property bool armed: false

        padding: 4
        implicitWidth: 22
        implicitHeight: Theme.buttonMinHeight
        background: Rectangle {
            color: removeButton.down ? Theme.overlayMedium
                                     : removeButton.hovered ? Theme.overlayLight : "transparent"
            radius: 4
        }
        // The icon is the content (its colour is what tests read), its glyph centred in the space
        // the padding leaves.
        contentItem: EditorIcon {
            objectName: "RemoveIcon"
            iconName: "DeleteOutline"
            color: removeButton.armed ? Theme.destructiveLight : Theme.contentSecondary
        }
    }

    component SmallButton: Button {
        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
    }

    component SectionLabel: Label {
        font.weight: Font.DemiBold
    }

    component ValueBox: AutoCompleteBox {
        id: valueBox

        property string value
        property var suggestions: []

        signal edited(string text)

        width: 180
        minimumPrefixLength: 0
        placeholderText: "Value..."
        text: valueBox.value
        onTextChanged: {
            if (valueBox.text !== valueBox.value)
                valueBox.edited(valueBox.text);
        }
        populator: ListSuggestions {
            items: valueBox.suggestions
        }
    }

    component ConditionRow: Flow {
        id: conditionRow

        required property ConditionRowViewModel item
        // What the bindings read: the row's member, or while the editor goes (its rows can go
        // before this row's bindings), an inert stand-in's.
        readonly property var standIn: ({
            isConfirmingDelete: false,
            fieldOptions: [],
            selectedFieldIndex: -1,
            availableOperators: [],
            selectedOperatorIndex: -1,
            showAutoComplete: false,
            value: "",
            valueSuggestions: [],
            showValue2: false,
            value2: ""
        })

        function shown(name) {
            const row = conditionRow.item;
            return row ? row[name] : conditionRow.standIn[name];
        }

        // What is chosen or typed goes to the row (nowhere once the row is gone).
        function write(name, value) {
            const row = conditionRow.item;
            if (row !== null)
                row[name] = value;
        }

        objectName: "ConditionRow"
        spacing: 4
        topPadding: 2
        bottomPadding: 2

        RemoveButton {
            objectName: "RemoveConditionButton"
            armed: conditionRow.shown("isConfirmingDelete")
            onClicked: root.editor.removeConditionCommand.execute(conditionRow.item)
        }
        ComboBox {
            objectName: "FieldBox"
            width: Math.max(120, implicitWidth)
            model: conditionRow.shown("fieldOptions")
            currentIndex: conditionRow.shown("selectedFieldIndex")
            onActivated: (index) => conditionRow.write("selectedFieldIndex", index)
        }
        ComboBox {
            id: operatorBox
            objectName: "OperatorBox"
            width: Math.max(140, implicitWidth)
            model: conditionRow.shown("availableOperators")
            currentIndex: conditionRow.shown("selectedOperatorIndex")
            onActivated: (index) => conditionRow.write("selectedOperatorIndex", index)
            // A new list of operators resets the box's position; the row's own stays the truth.
            onModelChanged: operatorBox.currentIndex = Qt.binding(
                                () => conditionRow.shown("selectedOperatorIndex"))
        }
        Item {
            objectName: "ValueCell"
            width: 180
            height: conditionValue.implicitHeight

            ValueBox {
                id: conditionValue
                objectName: "ConditionValueBox"
                anchors.fill: parent
                visible: conditionRow.shown("showAutoComplete")
                value: conditionRow.shown("value")
                suggestions: conditionRow.shown("valueSuggestions")
                onEdited: (text) => conditionRow.write("value", text)
            }
            TextField {
                id: amountBox
                objectName: "AmountValueBox"
                anchors.fill: parent
                visible: !conditionRow.shown("showAutoComplete")
                placeholderText: "Value..."
                text: conditionRow.shown("value")
                onTextChanged: {
                    const row = conditionRow.item;
                    if (row !== null && amountBox.text !== row.value)
                        row.value = amountBox.text;
                }
            }
        }
        TextField {
            id: secondValue
            objectName: "SecondValueBox"
            width: 100
            visible: conditionRow.shown("showValue2")
            placeholderText: "To..."
            text: conditionRow.shown("value2")
            onTextChanged: {
                const row = conditionRow.item;
                if (row !== null && secondValue.text !== row.value2)
                    row.value2 = secondValue.text;
            }
        }
    }

    component ActionRow: Flow {
        id: actionRow

        required property ActionViewModel item
        // What the bindings read: the row's member, or while the editor goes (its rows can go
        // before this row's bindings), an inert stand-in's.
        readonly property var standIn: ({
            isConfirmingDelete: false,
            actionTypeOptions: [],
            selectedActionTypeIndex: -1,
            needsValue: false,
            value: "",
            valueSuggestions: []
        })

        function shown(name) {
            const row = actionRow.item;
            return row ? row[name] : actionRow.standIn[name];
        }

        // What is chosen or typed goes to the row (nowhere once the row is gone).
        function write(name, value) {
            const row = actionRow.item;
            if (row !== null)
                row[name] = value;
        }

        objectName: "ActionRow"
        spacing: 4
        topPadding: 2
        bottomPadding: 2

        RemoveButton {
            objectName: "RemoveActionButton"
            armed: actionRow.shown("isConfirmingDelete")
            onClicked: root.editor.removeActionCommand.execute(actionRow.item)
        }
        ComboBox {
            objectName: "ActionTypeBox"
            width: Math.max(160, implicitWidth)
            model: actionRow.shown("actionTypeOptions")
            currentIndex: actionRow.shown("selectedActionTypeIndex")
            onActivated: (index) => actionRow.write("selectedActionTypeIndex", index)
        }
        ValueBox {
            objectName: "ActionValueBox"
            visible: actionRow.shown("needsValue")
            height: implicitHeight
            value: actionRow.shown("value")
            suggestions: actionRow.shown("valueSuggestions")
            onEdited: (text) => actionRow.write("value", text)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "Heading"
            Layout.bottomMargin: 16
            spacing: 8

            Button {
                id: backButton
                objectName: "BackButton"
                padding: 4
                onClicked: root.editor.cancelCommand.execute()
                background: Rectangle {
                    color: backButton.down ? Theme.overlayMedium
                                           : backButton.hovered ? Theme.overlayLight : "transparent"
                    radius: 4
                }
                contentItem: EditorIcon {
                    iconName: "ArrowLeft"
                    size: 20
                    color: Theme.contentPrimary
                }
            }
            Label {
                text: "Rules"
                color: Theme.contentSecondary
                Layout.alignment: Qt.AlignVCenter
            }
            Label {
                text: ">"
                color: Theme.contentSecondary
                Layout.alignment: Qt.AlignVCenter
            }
            Label {
                text: "Edit Rule"
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignVCenter
            }
        }

        ScrollView {
            id: scroller
            objectName: "EditorScroller"

            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: scroller.availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Item {
                width: scroller.availableWidth
                // At least as tall as the view, so a press below the last section lands here.
                height: Math.max(implicitHeight, scroller.availableHeight)
                implicitHeight: sections.implicitHeight

                // Presses on empty space between the rows disarm the remove buttons.
                MouseArea {
                    anchors.fill: parent
                    onPressed: root.editor.ResetDeleteConfirmations()
                }

                ColumnLayout {
                    id: sections

                    width: parent.width
                    spacing: 16

                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true

                        SectionLabel {
                            text: "Rule Name"
                        }
                        TextField {
                            id: nameBox
                            objectName: "NameBox"
                            Layout.fillWidth: true
                            text: root.editor.name
                            placeholderText: root.editor.generatedName
                            onTextChanged: {
                                if (nameBox.text !== root.editor.name)
                                    root.editor.name = nameBox.text;
                            }
                        }
                    }

                    ColumnLayout {
                        spacing: 4

                        SectionLabel {
                            text: "Match Mode"
                        }
                        ComboBox {
                            objectName: "MatchModeBox"
                            Layout.preferredWidth: 200
                            model: ["Match ALL conditions", "Match ANY condition"]
                            currentIndex: root.editor.matchModeIndex
                            onActivated: (index) => root.editor.matchModeIndex = index
                        }
                    }

                    ColumnLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        SectionLabel {
                            text: "Conditions"
                        }
                        Repeater {
                            model: root.editor.conditionGroups

                            Rectangle {
                                id: group
                                objectName: "ConditionGroup"

                                required property ConditionGroupViewModel item

                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 4
                                implicitHeight: groupRows.implicitHeight + 24
                                color: "transparent"
                                border.width: 1
                                border.color: Theme.surfaceRaised
                                radius: 4

                                Column {
                                    id: groupRows

                                    x: 12
                                    y: 12
                                    width: group.width - 24
                                    spacing: 8

                                    Repeater {
                                        model: group.item.conditions

                                        ConditionRow {
                                            width: groupRows.width
                                        }
                                    }
                                }
                            }
                        }
                        RowLayout {
                            spacing: 8

                            SmallButton {
                                objectName: "AddConditionButton"
                                text: "+ Condition"
                                onClicked: root.editor.addConditionCommand.execute()
                            }
                            SmallButton {
                                objectName: "AddGroupButton"
                                text: "+ Group"
                                onClicked: root.editor.addGroupCommand.execute()
                            }
                        }
                    }

                    ColumnLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        SectionLabel {
                            text: "Actions"
                        }
                        Repeater {
                            model: root.editor.actions

                            ActionRow {
                                Layout.fillWidth: true
                            }
                        }
                        SmallButton {
                            objectName: "AddActionButton"
                            text: "+ Action"
                            onClicked: root.editor.addActionCommand.execute()
                        }
                    }
                }
            }
        }

        RowLayout {
            id: editorButtons
            objectName: "EditorButtons"

            Layout.topMargin: 16
            Layout.alignment: root.narrow ? Qt.AlignVCenter : Qt.AlignRight
            Layout.fillWidth: root.narrow
            spacing: root.narrow ? 12 : 8

            Button {
                objectName: "CancelButton"
                Layout.fillWidth: root.narrow
                Layout.preferredWidth: root.narrow ? 1 : -1
                text: "Cancel"
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                onClicked: root.editor.cancelCommand.execute()
            }
            Button {
                id: saveButton
                objectName: "SaveButton"
                Layout.fillWidth: root.narrow
                Layout.preferredWidth: root.narrow ? 1 : -1
                leftPadding: 24
                rightPadding: 24
                topPadding: 14
                bottomPadding: 14
                onClicked: root.editor.saveCommand.execute()
                background: Rectangle {
                    implicitHeight: Theme.buttonMinHeight
                    radius: 4
                    color: Theme.positive
                    opacity: saveButton.down ? 0.8 : 1
                }
                contentItem: Text {
                    text: "Save"
                    color: Theme.contentOnColor
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
