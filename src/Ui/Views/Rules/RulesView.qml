pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Rules section: a toolbar (add, edit, move up and down, duplicate, delete, run the selected
// rule, search, run all), the rules in the order they run with their summaries and match counts,
// a layer over everything while rules run, and the rule editor above that.
Item {
    id: root
    objectName: "RulesView"

    required property RulesViewModel viewModel

    // Below 600 the editor's Cancel and Save share the bar's width.
    readonly property bool narrow: root.width > 0 && root.width < 600

    component ToolIcon: Text {
        property string iconName
        property int size: 16

        text: MaterialIcons.glyph(iconName)
        font.family: MaterialIcons.fontFamily
        font.pixelSize: size
        width: size
        height: size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    component ToolButton: Button {
        id: toolButton

        property string iconName
        property string tip
        // The delete button's two states: the icon turns "DestructiveLight" while armed.
        property bool trash: false
        property bool confirming: false

        Layout.alignment: Qt.AlignVCenter
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        ToolTip.text: toolButton.tip
        ToolTip.visible: toolButton.hovered && toolButton.tip.length > 0
        ToolTip.delay: 500

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            color: toolButton.down ? Theme.overlayMedium
                                   : toolButton.hovered ? Theme.overlayLight : "transparent"
            radius: 4

            FocusRing {
                objectName: "FocusRing"
                shown: toolButton.visualFocus
                overAccent: true
            }
        }
        contentItem: ToolIcon {
            objectName: "Icon"
            iconName: toolButton.iconName
            color: !toolButton.trash ? Theme.contentOnColor
                 : !toolButton.enabled ? Theme.contentSecondary
                 : toolButton.confirming ? Theme.destructiveLight : Theme.contentOnColor
            opacity: toolButton.trash || toolButton.enabled ? 1 : 0.4
        }
    }

    component PositiveButton: Button {
        id: positiveButton

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: Theme.positive
            opacity: positiveButton.enabled ? (positiveButton.down ? 0.8 : 1) : 0.5

            FocusRing {
                objectName: "FocusRing"
                shown: positiveButton.visualFocus
                overAccent: true
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            id: toolbar
            objectName: "Toolbar"

            Layout.fillWidth: true
            implicitHeight: Math.max(70, toolbarRow.implicitHeight + 32)

            RowLayout {
                id: toolbarRow

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 0

                Flow {
                    id: toolButtons
                    objectName: "ToolButtons"

                    // What the search box and "Run All" leave; the buttons wrap within it.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 0

                    PositiveButton {
                        objectName: "AddButton"
                        rightInset: 8
                        rightPadding: 20
                        bottomInset: 4
                        bottomPadding: 10
                        contentItem: Text {
                            text: "+ Add"
                            color: Theme.contentOnColor
                            font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: root.viewModel.addRuleCommand.execute()
                    }
                    Item {
                        implicitWidth: editButton.implicitWidth + 8
                        implicitHeight: editButton.implicitHeight + 4
                        ToolButton {
                            id: editButton
                            objectName: "EditButton"
                            iconName: "Pencil"
                            tip: "Edit rule"
                            enabled: root.viewModel.haveSelection
                            onClicked: root.viewModel.editRuleCommand.execute()
                        }
                    }
                    Item {
                        implicitWidth: upButton.implicitWidth + 8
                        implicitHeight: upButton.implicitHeight + 4
                        ToolButton {
                            id: upButton
                            objectName: "UpButton"
                            iconName: "ArrowUp"
                            tip: "Move up"
                            enabled: root.viewModel.haveSelection
                            onClicked: root.viewModel.promoteRuleCommand.execute()
                        }
                    }
                    Item {
                        implicitWidth: downButton.implicitWidth + 8
                        implicitHeight: downButton.implicitHeight + 4
                        ToolButton {
                            id: downButton
                            objectName: "DownButton"
                            iconName: "ArrowDown"
                            tip: "Move down"
                            enabled: root.viewModel.haveSelection
                            onClicked: root.viewModel.demoteRuleCommand.execute()
                        }
                    }
                    Item {
                        implicitWidth: duplicateButton.implicitWidth + 8
                        implicitHeight: duplicateButton.implicitHeight + 4
                        ToolButton {
                            id: duplicateButton
                            objectName: "DuplicateButton"
                            iconName: "ContentCopy"
                            tip: "Duplicate rule"
                            enabled: root.viewModel.haveSelection
                            onClicked: root.viewModel.duplicateRuleCommand.execute()
                        }
                    }
                    Item {
                        implicitWidth: deleteButton.implicitWidth + 8
                        implicitHeight: deleteButton.implicitHeight + 4
                        ToolButton {
                            id: deleteButton
                            objectName: "DeleteButton"
                            iconName: "DeleteOutline"
                            tip: "Delete rule"
                            trash: true
                            confirming: root.viewModel.isConfirmingDelete
                            enabled: root.viewModel.haveSelection
                            onClicked: root.viewModel.deleteRuleCommand.execute()
                        }
                    }
                    Item {
                        implicitWidth: runButton.implicitWidth
                        implicitHeight: runButton.implicitHeight + 4
                        Button {
                            id: runButton
                            objectName: "RunButton"

                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 6
                            bottomPadding: 6
                            enabled: root.viewModel.haveSelection
                            ToolTip.text: "Run selected rule"
                            ToolTip.visible: runButton.hovered
                            ToolTip.delay: 500
                            onClicked: root.viewModel.runSelectedRuleCommand.execute()

                            background: Rectangle {
                                implicitHeight: Theme.buttonMinHeight
                                color: runButton.down ? Theme.overlayMedium
                                                      : runButton.hovered ? Theme.overlayLight
                                                                          : "transparent"
                                radius: 4
                            }
                            contentItem: Row {
                                spacing: 4
                                opacity: runButton.enabled ? 1 : 0.4

                                ToolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    iconName: "Play"
                                    color: Theme.contentOnColor
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Run"
                                    color: Theme.contentOnColor
                                }
                            }
                        }
                    }
                }

                TextField {
                    id: searchBox
                    objectName: "SearchBox"

                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 8
                    Layout.bottomMargin: 4
                    Layout.minimumWidth: 140
                    Layout.maximumWidth: 240
                    Layout.preferredWidth: root.width < 600 ? 140 : 240
                    padding: 6
                    leftPadding: 26
                    placeholderText: "Search rules..."
                    text: root.viewModel.searchText
                    onTextChanged: root.viewModel.searchText = searchBox.text

                    ToolIcon {
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "Magnify"
                        color: Theme.contentSecondary
                    }
                }

                PositiveButton {
                    id: runAllButton
                    objectName: "RunAllButton"

                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 8
                    Layout.bottomMargin: 4
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: root.viewModel.runAllRulesCommand.execute()

                    contentItem: Row {
                        spacing: 6

                        ToolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "PlayCircle"
                            size: 18
                            color: Theme.contentOnColor
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Run All"
                            color: Theme.contentOnColor
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        ErrorBar {
            objectName: "ErrorBanner"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surfaceBg

            ListView {
                id: rulesList
                objectName: "RulesList"

                anchors.fill: parent
                anchors.margins: 8
                clip: true
                focus: true
                // The list is on the Tab chain: Up and Down choose a rule, Enter edits it.
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel.filteredRules
                currentIndex: -1
                ScrollBar.vertical: ScrollBar {}

                function selectAt(index: int) {
                    if (index < 0 || index >= rulesList.count)
                        return;
                    root.viewModel.selectedRule = root.viewModel.filteredRules.itemAt(index);
                    rulesList.positionViewAtIndex(index, ListView.Contain);
                }
                function selectedIndex(): int {
                    for (let i = 0; i < rulesList.count; ++i) {
                        if (root.viewModel.filteredRules.itemAt(i) === root.viewModel.selectedRule)
                            return i;
                    }
                    return -1;
                }

                Keys.onReturnPressed: root.viewModel.editRuleCommand.execute()
                Keys.onEnterPressed: root.viewModel.editRuleCommand.execute()
                Keys.onUpPressed: rulesList.selectAt(Math.max(0, rulesList.selectedIndex() - 1))
                Keys.onDownPressed: rulesList.selectAt(rulesList.selectedIndex() + 1)

                delegate: Rectangle {
                    id: ruleRow
                    objectName: "RuleRow"

                    required property RuleListItemViewModel item

                    readonly property bool selected: root.viewModel.selectedRule === ruleRow.item

                    width: ListView.view.width
                    implicitHeight: rowLayout.implicitHeight + 8 + 2
                    color: "transparent"

                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.bottomMargin: 1
                        radius: 4
                        color: ruleRow.selected ? Theme.selectedRowHighlight
                             : rowMouse.containsMouse ? Theme.overlayLight : "transparent"
                    }

                    RowLayout {
                        id: rowLayout

                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1

                            Text {
                                objectName: "RuleName"
                                Layout.fillWidth: true
                                text: ruleRow.item.name
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                                wrapMode: Text.Wrap
                            }
                            Text {
                                objectName: "ConditionSummary"
                                Layout.fillWidth: true
                                text: ruleRow.item.conditionSummary
                                font.pixelSize: 11
                                color: Theme.contentSecondary
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "ActionSummary"
                                Layout.fillWidth: true
                                text: ruleRow.item.actionSummary
                                font.pixelSize: 11
                                color: Theme.contentSecondary
                                elide: Text.ElideRight
                            }
                        }

                        Rectangle {
                            objectName: "MatchBadge"
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: badgeText.implicitWidth + 16
                            implicitHeight: badgeText.implicitHeight + 8
                            radius: 12
                            color: Theme.surfaceRaised
                            opacity: ruleRow.item.hasMatchCount ? 1 : 0

                            Text {
                                id: badgeText
                                objectName: "MatchCount"
                                anchors.centerIn: parent
                                text: ruleRow.item.matchCountText
                                font.pixelSize: 12
                                color: Theme.contentPrimary
                            }
                        }
                    }

                    MouseArea {
                        id: rowMouse

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            // The list is taken before the selection changes anything.
                            const list = rulesList;
                            root.viewModel.selectedRule = ruleRow.item;
                            list.forceActiveFocus();
                        }
                        onDoubleClicked: {
                            if (root.viewModel.selectedRule !== null)
                                root.viewModel.editRuleCommand.execute();
                        }
                    }
                }
            }

            // The list has the keys (Up, Down, Enter).
            FocusRing {
                objectName: "FocusRing"
                anchors.fill: rulesList
                anchors.margins: -1
                shown: rulesList.activeFocus
            }

            // Any press in the list disarms the delete button; the press goes on to the rows.
            MouseArea {
                objectName: "ListPressArea"
                anchors.fill: parent
                onPressed: (mouse) => {
                    root.viewModel.isConfirmingDelete = false;
                    rulesList.forceActiveFocus();
                    mouse.accepted = false;
                }
            }
        }
    }

    Rectangle {
        id: runningOverlay
        objectName: "RunningOverlay"

        anchors.fill: parent
        z: 5
        visible: root.viewModel.isRunning
        color: Theme.overlayHeavy

        // Nothing under the layer is reachable while rules run.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }

        Column {
            anchors.centerIn: parent
            spacing: 12

            ProgressBar {
                objectName: "RunProgressBar"
                width: 300
                from: 0
                to: 100
                value: root.viewModel.runProgress
            }
            Text {
                objectName: "RunProgressText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.viewModel.runProgressText
                color: Theme.contentOnColor
            }
            Button {
                objectName: "CancelRunButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Cancel"
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                onClicked: root.viewModel.cancelRunCommand.execute()
            }
        }
    }

    Rectangle {
        id: editorOverlay
        objectName: "EditorOverlay"

        anchors.fill: parent
        z: 10
        visible: root.viewModel.isEditorVisible
        color: Theme.surfaceBg

        // A press that nothing inside took (empty space, a label) disarms the remove buttons.
        MouseArea {
            anchors.fill: parent
            onPressed: {
                if (root.viewModel.editor !== null)
                    root.viewModel.editor.ResetDeleteConfirmations();
            }
        }

        Repeater {
            model: root.viewModel.editor !== null ? [root.viewModel.editor] : []

            RuleEditorView {
                required property RuleEditorViewModel modelData

                anchors.fill: parent
                anchors.margins: 24
                editor: modelData
                narrow: root.narrow
            }
        }
    }
}
