pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quintavel.Ui

// The add-bank wizard: a title and step line, the panel of the current step (name the bank,
// record its login flow, get a script, test it, done), the error text and the navigation
// buttons. Everything comes from the view model; the view adds the Enter key as a shortcut for
// the next button and copies the prompt to the clipboard.
Item {
    id: root
    objectName: "AddBankWizardView"

    property AddBankWizardViewModel viewModel

    readonly property color grey: "#808080"
    readonly property color red: "#FF0000"
    readonly property color green: "#008000"
    readonly property string monospace: Theme.firstInstalledFamily(["Consolas", "Courier New", "monospace"])
    readonly property font monospaceFont: Qt.font({ family: root.monospace, pixelSize: 11 })
    readonly property ScriptTestResultColorConverter resultColor: ScriptTestResultColorConverter {}

    implicitWidth: 640
    implicitHeight: 560

    // The notice boxes of step 2 and step 5.
    component NoticeBox: Rectangle {
        id: notice

        default property alias content: noticeColumn.data
        property int spacing: 4

        Layout.fillWidth: true
        implicitHeight: noticeColumn.implicitHeight + 32
        color: "#1E3A1E"
        border.color: "#3A7A3A"
        border.width: 1
        radius: 8

        ColumnLayout {
            id: noticeColumn

            anchors.fill: parent
            anchors.margins: 16
            spacing: notice.spacing
        }
    }

    component GreyText: Label {
        Layout.fillWidth: true
        color: root.grey
        wrapMode: Text.Wrap
    }

    // Below 600 wide (a phone) the three buttons keep half their side padding, so they fit.
    component WizardButton: Button {
        leftPadding: root.width < 600 ? 12 : 24
        rightPadding: root.width < 600 ? 12 : 24
        topPadding: 8
        bottomPadding: 8
    }

    // A multi-line box that scrolls; Enter in it is a line break. `edited` carries the user's
    // changes back; `text` follows the view model.
    component MultiLineBox: ScrollView {
        id: box

        property string text
        property string placeholderText
        property bool readOnly: false
        property bool monospaced: false
        property string boxName

        signal edited(string text)

        Layout.fillWidth: true
        Layout.minimumHeight: 80
        // The text wraps at the box's width; its own width never widens the box.
        contentWidth: box.availableWidth
        clip: true
        background: Rectangle {
            color: Theme.controlBg
            border.color: Theme.borderSubtle
            border.width: 1
            radius: 4
        }

        TextArea {
            id: area
            objectName: box.boxName

            text: box.text
            placeholderText: box.placeholderText
            readOnly: box.readOnly
            font: box.monospaced ? root.monospaceFont : Application.font
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            onTextChanged: {
                if (area.text !== box.text)
                    box.edited(area.text);
            }
        }
    }

    // The Enter key runs the next button when nothing else wants it.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return;
        // A multi-line box takes Enter as its own (a read-only one too).
        const focused = root.Window.activeFocusItem;
        if (focused && focused instanceof TextEdit)
            return;
        // A button with the focus is pressed by Enter, as on the desktop platforms; it never
        // runs Next in its place (Enter on Cancel cancels).
        if (focused && focused instanceof T.AbstractButton) {
            if (focused.enabled && focused.checkable) {
                focused.toggle();
                focused.toggled();
            } else if (focused.enabled) {
                focused.clicked();
            }
            event.accepted = true;
            return;
        }
        // Compared with null, not `!model`: Qt 6.4's compiled code reads the object through
        // the widened variant and crashes (scripts/check-qml looks for that code).
        const model = root.viewModel;
        if (model === null || !model.canGoNext)
            return;
        if (!model.goNextCommand.canExecute)
            return;
        model.goNextCommand.execute();
        event.accepted = true;
    }

    function copyPrompt() {
        const model = root.viewModel;
        if (model === null || !model.hasPromptContent)
            return;
        Clipboard.setText(model.promptContent);
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 0

        // ---- header ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 8

            Label {
                text: "Add New Bank"
                font.pixelSize: 20
                font.weight: 600
            }
            RowLayout {
                objectName: "StepLine"
                spacing: 4

                Label { text: "Step" }
                Label {
                    objectName: "StepNumber"
                    text: root.viewModel ? root.viewModel.currentStepNumber : ""
                }
                Label { text: "of 5" }
                Label {
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    text: "-"
                }
                Label {
                    objectName: "StepDescription"
                    text: root.viewModel ? root.viewModel.stepDescription : ""
                    color: root.grey
                }
            }
        }

        // ---- step panels ----
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Step 1: the bank's name and id.
            ColumnLayout {
                objectName: "Step1Panel"
                anchors.fill: parent
                visible: root.viewModel ? root.viewModel.isStep1 : false
                spacing: 16

                GreyText { text: "Enter your bank's name and identifier." }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 0

                    Label {
                        Layout.preferredWidth: 120
                        Layout.alignment: Qt.AlignVCenter
                        text: "Bank Name:"
                    }
                    TextField {
                        id: bankNameBox
                        objectName: "BankNameBox"

                        Layout.fillWidth: true
                        placeholderText: "e.g., Wells Fargo"
                        text: root.viewModel ? root.viewModel.bankName : ""
                        onTextEdited: root.viewModel.bankName = bankNameBox.text
                    }
                    Label {
                        Layout.preferredWidth: 120
                        Layout.alignment: Qt.AlignVCenter
                        text: "Bank ID:"
                    }
                    TextField {
                        id: bankIdBox
                        objectName: "BankIdBox"

                        Layout.fillWidth: true
                        placeholderText: "e.g., wells-fargo"
                        text: root.viewModel ? root.viewModel.bankId : ""
                        onTextEdited: root.viewModel.bankId = bankIdBox.text
                    }
                }
                GreyText {
                    text: "The Bank ID is used as the script filename. It's auto-generated from the name but you can edit it."
                    font.pixelSize: 12
                }
                Item { Layout.fillHeight: true }
            }

            // Step 2: the teach session.
            ColumnLayout {
                objectName: "Step2Panel"
                anchors.fill: parent
                visible: root.viewModel ? root.viewModel.isStep2 : false
                spacing: 0

                GreyText {
                    Layout.bottomMargin: 16
                    text: "Record your bank's login flow by interacting with a browser."
                }
                NoticeBox {
                    Layout.bottomMargin: 16

                    Label {
                        text: "🔒 Credentials stay private"
                        font.weight: 600
                        color: "#D0E8D0"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "We only capture the page structure, not what you type."
                        wrapMode: Text.Wrap
                        color: "#A0C8A0"
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignLeft
                    Layout.bottomMargin: 16
                    spacing: 8

                    RowLayout {
                        spacing: 16

                        Button {
                            objectName: "TeachButton"
                            leftPadding: 24
                            rightPadding: 24
                            topPadding: 12
                            bottomPadding: 12
                            text: root.viewModel ? root.viewModel.recordingButtonText : ""
                            enabled: root.viewModel ? !root.viewModel.isRecording
                                                      && root.viewModel.startRecordingCommand.canExecute
                                                    : false
                            onClicked: root.viewModel.startRecordingCommand.execute()
                        }
                        CheckBox {
                            objectName: "DebugCheckBox"
                            Layout.alignment: Qt.AlignVCenter
                            text: "Show Debug Info"
                            enabled: root.viewModel ? !root.viewModel.isRecording : false
                            checked: root.viewModel ? root.viewModel.showDebugInfo : false
                            onToggled: root.viewModel.showDebugInfo = checked
                        }
                    }
                    Button {
                        id: skipButton
                        objectName: "SkipButton"

                        text: "Skip teach session"
                        flat: true
                        padding: 0
                        font.pixelSize: 12
                        enabled: root.viewModel ? root.viewModel.skipRecordingCommand.canExecute : false
                        onClicked: root.viewModel.skipRecordingCommand.execute()
                        background: Item {}
                        contentItem: Label {
                            text: skipButton.text
                            font: skipButton.font
                            color: "#888888"
                        }

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
                RowLayout {
                    objectName: "TeachProgressRow"
                    Layout.bottomMargin: 16
                    spacing: 8
                    visible: root.viewModel ? root.viewModel.isRecording : false

                    ProgressBar {
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignVCenter
                        indeterminate: true
                    }
                    Label {
                        objectName: "TeachStatusText"
                        Layout.alignment: Qt.AlignVCenter
                        text: root.viewModel ? root.viewModel.teachStatus : ""
                    }
                }
                Label {
                    objectName: "RecordingErrorText"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    visible: text.length > 0
                    text: root.viewModel ? root.viewModel.recordingError : ""
                    color: root.red
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "PromptCapturedText"
                    Layout.bottomMargin: 16
                    visible: root.viewModel ? root.viewModel.promptContent.length > 0 : false
                    text: "Prompt captured successfully!"
                    color: root.green
                }
                MultiLineBox {
                    boxName: "TeachOutputBox"
                    Layout.fillHeight: true
                    visible: root.viewModel ? root.viewModel.showDebugInfo : false
                    readOnly: true
                    text: root.viewModel ? root.viewModel.teachOutput : ""
                    monospaced: true
                }
                Item {
                    Layout.fillHeight: true
                    visible: root.viewModel ? !root.viewModel.showDebugInfo : true
                }
            }

            // Step 3: the script, from a language-model command or pasted.
            ColumnLayout {
                objectName: "Step3Panel"
                anchors.fill: parent
                visible: root.viewModel ? root.viewModel.isStep3 : false
                spacing: 0

                GreyText {
                    Layout.bottomMargin: 16
                    text: "Use an LLM to generate the scraper script."
                }
                MultiLineBox {
                    id: promptBox

                    boxName: "PromptBox"
                    Layout.fillHeight: true
                    placeholderText: "Enter prompt here..."
                    text: root.viewModel ? root.viewModel.promptContent : ""
                    onEdited: (text) => root.viewModel.promptContent = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    Layout.bottomMargin: 8
                    spacing: 0

                    Button {
                        objectName: "CopyPromptButton"
                        Layout.alignment: Qt.AlignVCenter | Qt.AlignTop
                        Layout.rightMargin: 16
                        text: "Copy to Clipboard"
                        enabled: root.viewModel ? root.viewModel.copyPromptToClipboardCommand.canExecute : false
                        onClicked: {
                            root.viewModel.copyPromptToClipboardCommand.execute();
                            root.copyPrompt();
                        }
                    }
                    Expander {
                        id: llmExpander
                        objectName: "LlmExpander"

                        Layout.fillWidth: true
                        header: "Or run an LLM command"
                        onToggled: (expanded) => root.viewModel.showAdvancedLlmOptions = expanded

                        Binding {
                            target: llmExpander
                            property: "expanded"
                            value: root.viewModel ? root.viewModel.showAdvancedLlmOptions : false
                        }

                        ColumnLayout {
                            width: llmExpander.width
                            spacing: 8

                            Item { implicitHeight: 0 }
                            ComboBox {
                                id: presetBox
                                objectName: "PresetBox"

                                Layout.fillWidth: true
                                model: root.viewModel ? root.viewModel.llmPresets : null
                                textRole: "name"
                                currentIndex: root.viewModel ? root.viewModel.selectedLlmPresetIndex : -1
                                onActivated: (index) => root.viewModel.selectedLlmPresetIndex = index
                                delegate: ItemDelegate {
                                    id: presetItem

                                    required property int index
                                    required property string name
                                    required property string tooltip

                                    width: presetBox.width
                                    text: presetItem.name
                                    highlighted: presetBox.highlightedIndex === presetItem.index
                                    ToolTip.text: presetItem.tooltip
                                    ToolTip.visible: presetItem.hovered && presetItem.tooltip.length > 0
                                }
                            }
                            TextField {
                                id: commandBox
                                objectName: "CommandBox"

                                Layout.fillWidth: true
                                text: root.viewModel ? root.viewModel.customLlmCommand : ""
                                onTextEdited: root.viewModel.customLlmCommand = commandBox.text
                            }
                            Button {
                                objectName: "RunLlmButton"
                                Layout.alignment: Qt.AlignLeft
                                text: "Run"
                                enabled: root.viewModel ? !root.viewModel.isRunningLlm
                                                          && root.viewModel.runLlmCommandCommand.canExecute
                                                        : false
                                onClicked: root.viewModel.runLlmCommandCommand.execute()
                            }
                            ProgressBar {
                                objectName: "LlmProgress"
                                Layout.fillWidth: true
                                indeterminate: true
                                visible: root.viewModel ? root.viewModel.isRunningLlm : false
                            }
                        }
                    }
                }
                MultiLineBox {
                    id: scriptBox

                    boxName: "ScriptBox"
                    Layout.fillHeight: true
                    placeholderText: "Paste the generated script here..."
                    text: root.viewModel ? root.viewModel.llmResponse : ""
                    onEdited: (text) => root.viewModel.llmResponse = text
                }
            }

            // Step 4: variables, the test run and feedback.
            ColumnLayout {
                objectName: "Step4Panel"
                anchors.fill: parent
                visible: root.viewModel ? root.viewModel.isStep4 : false
                spacing: 0

                GreyText {
                    Layout.bottomMargin: 16
                    text: "Test the generated script to make sure it works."
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    spacing: 4

                    Label {
                        text: "Environment Variables:"
                        font.weight: 600
                    }
                    Repeater {
                        model: root.viewModel ? root.viewModel.environmentVariables : null

                        delegate: RowLayout {
                            id: variableRow
                            objectName: "VariableRow"

                            required property EnvironmentVariableEntry item

                            Layout.fillWidth: true
                            Layout.topMargin: 2
                            Layout.bottomMargin: 2
                            spacing: 4

                            TextField {
                                id: nameBox
                                objectName: "VariableNameBox"

                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.minimumWidth: 40
                                placeholderText: "VAR_NAME"
                                font.family: root.monospace
                                font.pixelSize: 12
                                text: variableRow.item.name
                                onTextEdited: variableRow.item.name = nameBox.text
                            }
                            TextField {
                                id: valueBox
                                objectName: "VariableValueBox"

                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.minimumWidth: 40
                                placeholderText: "value"
                                echoMode: variableRow.item.passwordChar.length > 0 ? TextInput.Password
                                                                                   : TextInput.Normal
                                passwordCharacter: variableRow.item.passwordChar.length > 0
                                                   ? variableRow.item.passwordChar : "\u2022"
                                text: variableRow.item.value
                                onTextEdited: variableRow.item.value = valueBox.text
                            }
                            Button {
                                id: removeButton
                                objectName: "RemoveVariableButton"

                                Layout.preferredWidth: removeButton.implicitContentWidth
                                                       + removeButton.leftPadding + removeButton.rightPadding
                                leftPadding: 8
                                rightPadding: 8
                                topPadding: 4
                                bottomPadding: 4
                                text: "X"
                                onClicked: root.viewModel.removeEnvironmentVariableCommand.execute(variableRow.item)
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8

                        Button {
                            objectName: "AddVariableButton"
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 4
                            bottomPadding: 4
                            font.pixelSize: 12
                            text: "+ Add Variable"
                            enabled: root.viewModel ? !root.viewModel.isTesting : false
                            onClicked: root.viewModel.addEnvironmentVariableCommand.execute()
                        }
                        Button {
                            objectName: "RunTestButton"
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 8
                            bottomPadding: 8
                            text: "Run Test"
                            enabled: root.viewModel ? !root.viewModel.isTesting
                                                      && root.viewModel.runTestCommand.canExecute
                                                    : false
                            onClicked: root.viewModel.runTestCommand.execute()
                        }
                    }
                }
                RowLayout {
                    objectName: "TestingRow"
                    Layout.bottomMargin: 8
                    spacing: 8
                    visible: root.viewModel ? root.viewModel.isTesting : false

                    ProgressBar {
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignVCenter
                        indeterminate: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignVCenter
                        text: "Running test..."
                    }
                    Button {
                        id: stopTestButton
                        objectName: "StopTestButton"

                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 4
                        bottomPadding: 4
                        text: "Stop Test"
                        palette.buttonText: root.red
                        onClicked: root.viewModel.stopTestCommand.execute()
                    }
                }
                RowLayout {
                    objectName: "TestResultRow"
                    spacing: 8
                    visible: root.viewModel ? !root.viewModel.isTesting : false

                    Label {
                        objectName: "TestResultText"
                        visible: root.viewModel ? root.viewModel.testOutput.length > 0 : false
                        text: root.viewModel ? root.viewModel.testResultText : ""
                        font.weight: 600
                        color: root.resultColor.convert(root.viewModel ? root.viewModel.testSucceeded : false)
                    }
                }
                Label {
                    objectName: "TestOutputLabel"
                    Layout.bottomMargin: 4
                    visible: root.viewModel ? root.viewModel.testOutput.length > 0 : false
                    text: "Test Output:"
                }
                MultiLineBox {
                    boxName: "TestOutputBox"
                    Layout.fillHeight: true
                    Layout.minimumHeight: 150
                    visible: root.viewModel ? root.viewModel.testOutput.length > 0 : false
                    readOnly: true
                    text: root.viewModel ? root.viewModel.testOutput : ""
                    monospaced: true
                }
                Item {
                    Layout.fillHeight: true
                    visible: root.viewModel ? root.viewModel.testOutput.length === 0 : true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    visible: root.viewModel ? !root.viewModel.isTesting : false

                    ColumnLayout {
                        objectName: "FeedbackPanel"
                        Layout.fillWidth: true
                        spacing: 8
                        visible: root.viewModel ? !root.viewModel.testSucceeded : false

                        GreyText { text: "If the test failed, you can provide feedback and try again:" }
                        MultiLineBox {
                            id: feedbackBox

                            boxName: "FeedbackBox"
                            Layout.preferredHeight: 80
                            Layout.maximumHeight: 80
                            placeholderText: "Describe what went wrong or what needs to be fixed..."
                            text: root.viewModel ? root.viewModel.feedbackNotes : ""
                            onEdited: (text) => root.viewModel.feedbackNotes = text
                        }
                        Button {
                            objectName: "FeedbackButton"
                            Layout.alignment: Qt.AlignLeft
                            text: "Go Back with Feedback"
                            onClicked: root.viewModel.provideFeedbackCommand.execute()
                        }
                    }
                }
            }

            // Step 5: done.
            ColumnLayout {
                objectName: "Step5Panel"
                anchors.fill: parent
                visible: root.viewModel ? root.viewModel.isStep5 : false
                spacing: 16

                NoticeBox {
                    spacing: 8

                    Label {
                        text: "Script Installed Successfully!"
                        font.weight: 600
                        font.pixelSize: 16
                        color: "#D0E8D0"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Your new bank script has been installed. You can now add accounts for this bank in the Sync view."
                        wrapMode: Text.Wrap
                        color: "#A0C8A0"
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        // ---- error ----
        ScrollView {
            objectName: "ErrorArea"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.preferredHeight: Math.min(120, errorText.implicitHeight)
            visible: root.viewModel ? root.viewModel.errorMessage.length > 0 : false
            clip: true

            TextEdit {
                id: errorText
                objectName: "ErrorText"

                width: parent ? parent.width : 0
                text: root.viewModel ? root.viewModel.errorMessage : ""
                color: root.red
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                font: Application.font
            }
        }

        // ---- buttons ----
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 16
            spacing: 12

            WizardButton {
                objectName: "CancelButton"
                text: "Cancel"
                visible: root.viewModel ? !root.viewModel.isStep5 : false
                onClicked: root.viewModel.cancelCommand.execute()
            }
            WizardButton {
                objectName: "BackButton"
                text: "Back"
                visible: root.viewModel ? !root.viewModel.isStep5 : false
                enabled: root.viewModel ? root.viewModel.canGoBack : false
                onClicked: root.viewModel.goBackCommand.execute()
            }
            WizardButton {
                id: nextButton
                objectName: "NextButton"

                text: root.viewModel ? root.viewModel.nextButtonText : ""
                enabled: root.viewModel ? root.viewModel.canGoNext
                                          && root.viewModel.goNextCommand.canExecute
                                        : false
                onClicked: root.viewModel.goNextCommand.execute()
                contentItem: Label {
                    text: nextButton.text
                    font: nextButton.font
                    color: "#FFFFFF"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: Theme.buttonMinHeight
                    radius: 4
                    color: Theme.accentPrimary
                    opacity: nextButton.enabled ? 1 : 0.5
                }
            }
        }
    }
}
