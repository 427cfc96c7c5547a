pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The bank connections screen: the header with Import (a flyout of the links to sync and the
// date bounds) or Cancel while the tool runs, the not-installed, error and success banners, and
// a scrolling column of the run card, the tool's output, the linked accounts and the link form.
// The add-bank wizard opens over everything but the header; the import review over all of it.
//
// The view's own code only fits the header and margins to the width, offers the bank scripts,
// hands a picked script to the model, and disarms armed remove buttons on a press elsewhere.
Item {
    id: root
    objectName: "HarrowmintViewRoot"

    required property HarrowmintViewModel viewModel

    // The first of Consolas, Menlo and the system's monospace font that is installed.
    readonly property string monospaceFamily: {
        const installed = Qt.fontFamilies();
        for (const family of ["Consolas", "Menlo"]) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return "monospace";
    }

    // The width the responsive layout last used (set by width changes, not by the first load).
    property real lastLayoutWidth: 0
    property bool compact: false

    function updateResponsiveLayout(width: real) {
        if (width <= 0)
            return;
        root.compact = width < 600;
    }

    Component.onCompleted: root.updateResponsiveLayout(root.width)
    onWidthChanged: {
        if (Math.abs(root.width - root.lastLayoutWidth) > 1) {
            root.updateResponsiveLayout(root.width);
            root.lastLayoutWidth = root.width;
        }
    }

    component ColouredButton: Button {
        id: colouredButton

        property color fill

        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: colouredButton.fill
            opacity: colouredButton.enabled ? (colouredButton.down ? 0.8 : 1) : 0.5
        }
        contentItem: Text {
            text: colouredButton.text
            color: Theme.contentOnColor
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component DismissButton: Button {
        id: dismissButton

        leftPadding: 8
        rightPadding: 8
        topPadding: 2
        bottomPadding: 2
        ToolTip.text: "Dismiss"
        ToolTip.visible: dismissButton.hovered
        ToolTip.delay: 500
        background: Item {}
        contentItem: Text {
            text: "X"
            font.bold: true
            color: Theme.contentOnColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component Card: Rectangle {
        id: card

        default property alias content: cardColumn.data
        property int padding: 20
        property int spacing: 12

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 2 * card.padding
        color: Theme.surfaceBg
        radius: 8

        ColumnLayout {
            id: cardColumn

            anchors.fill: parent
            anchors.margins: card.padding
            spacing: card.spacing
        }
    }

    component Note: Label {
        Layout.fillWidth: true
        font.pixelSize: 11
        opacity: 0.6
        wrapMode: Text.Wrap
        color: Theme.contentPrimary
    }

    component FormLabel: Label {
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignVCenter
        color: Theme.contentPrimary
    }

    component IconButton: Button {
        id: iconButton

        property string iconName
        property color iconColor: Theme.contentMuted
        property string tip

        leftPadding: 4
        rightPadding: 4
        topPadding: 4
        bottomPadding: 4
        ToolTip.text: iconButton.tip
        ToolTip.visible: iconButton.hovered
        ToolTip.delay: 500
        background: Rectangle {
            color: iconButton.down ? Theme.overlayMedium
                                   : iconButton.hovered ? Theme.overlayLight : "transparent"
            radius: 4
        }
        contentItem: Text {
            objectName: "Icon"
            text: MaterialIcons.glyph(iconButton.iconName)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 16
            color: iconButton.iconColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A press that no control took disarms every armed remove button.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onPressedChanged: {
            if (pressed)
                root.viewModel.disarmRemoveButtons();
        }
    }

    ColumnLayout {
        id: mainGrid
        objectName: "HarrowmintMainGrid"

        anchors.fill: parent
        spacing: 0
        enabled: !root.viewModel.isWizardOpen

        ViewHeader {
            id: header
            objectName: "HarrowmintViewHeader"

            Layout.fillWidth: true
            implicitHeight: root.compact ? 56 : 70
            Layout.preferredHeight: root.compact ? 56 : 70

            RowLayout {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                ColouredButton {
                    id: importButton
                    objectName: "ImportButton"

                    text: "Import"
                    fill: Theme.positive
                    contentItem: Row {
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Import"
                            color: Theme.contentOnColor
                            font.weight: Font.DemiBold
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "▼"
                            color: Theme.contentOnColor
                            font.pixelSize: 9
                        }
                    }
                    visible: !root.viewModel.isSyncing
                    enabled: root.viewModel.isHarrowmintInstalled
                    onClicked: importFlyout.open()

                    Flyout {
                        id: importFlyout
                        objectName: "ImportFlyout"

                        y: importButton.height + 4
                        x: importButton.width - width
                        width: Math.max(200, flyoutColumn.implicitWidth + 12)

                        ColumnLayout {
                            id: flyoutColumn
                            objectName: "ImportFlyoutContent"

                            width: parent.width
                            spacing: 6

                            RowLayout {
                                spacing: 6
                                Button {
                                    objectName: "SelectAllButton"
                                    text: "Select All"
                                    font.pixelSize: 12
                                    onClicked: root.viewModel.selectAllAccountsCommand.execute()
                                }
                                Button {
                                    objectName: "UnselectAllButton"
                                    text: "Unselect All"
                                    font.pixelSize: 12
                                    onClicked: root.viewModel.unselectAllAccountsCommand.execute()
                                }
                            }
                            FlyoutSeparator { Layout.fillWidth: true }
                            ListView {
                                objectName: "FlyoutAccountList"

                                Layout.fillWidth: true
                                Layout.preferredHeight: Math.min(250, contentHeight)
                                clip: true
                                model: root.viewModel.accounts
                                delegate: CheckBox {
                                    id: linkCheck

                                    required property BankAccountViewModel item

                                    objectName: "FlyoutAccount"
                                    text: linkCheck.item ? linkCheck.item.quintavelAccount : ""
                                    checked: linkCheck.item ? linkCheck.item.isSelected : false
                                    onToggled: {
                                        if (linkCheck.item)
                                            linkCheck.item.isSelected = linkCheck.checked;
                                    }
                                }
                            }
                            FlyoutSeparator { Layout.fillWidth: true }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: 2
                                rowSpacing: 4
                                columnSpacing: 4

                                CheckBox {
                                    objectName: "IgnoreBeforeCheck"
                                    // Never narrower than its text.
                                    Layout.preferredWidth: Math.max(110, implicitWidth)
                                    text: "Ignore before"
                                    checked: root.viewModel.ignoreBeforeEnabled
                                    onToggled: root.viewModel.ignoreBeforeEnabled = checked
                                }
                                DatePicker {
                                    objectName: "IgnoreBeforePicker"
                                    Layout.fillWidth: true
                                    placeholderText: "yyyy-mm-dd"
                                    enabled: root.viewModel.ignoreBeforeEnabled
                                    dateText: root.viewModel.ignoreBeforeDate
                                    onDateTextChanged: {
                                        if (dateText !== root.viewModel.ignoreBeforeDate)
                                            root.viewModel.ignoreBeforeDate = dateText;
                                    }
                                }
                                CheckBox {
                                    objectName: "IgnoreAfterCheck"
                                    // Never narrower than its text.
                                    Layout.preferredWidth: Math.max(110, implicitWidth)
                                    text: "Ignore after"
                                    checked: root.viewModel.ignoreAfterEnabled
                                    onToggled: root.viewModel.ignoreAfterEnabled = checked
                                }
                                DatePicker {
                                    objectName: "IgnoreAfterPicker"
                                    Layout.fillWidth: true
                                    placeholderText: "yyyy-mm-dd"
                                    enabled: root.viewModel.ignoreAfterEnabled
                                    dateText: root.viewModel.ignoreAfterDate
                                    onDateTextChanged: {
                                        if (dateText !== root.viewModel.ignoreAfterDate)
                                            root.viewModel.ignoreAfterDate = dateText;
                                    }
                                }
                            }
                            FlyoutSeparator { Layout.fillWidth: true }
                            ColouredButton {
                                objectName: "FlyoutImportButton"
                                Layout.fillWidth: true
                                text: "Import"
                                fill: Theme.positive
                                enabled: root.viewModel.hasSelectedAccounts
                                         && root.viewModel.syncSelectedCommand.canExecute
                                onClicked: {
                                    importFlyout.close();
                                    root.viewModel.syncSelectedCommand.execute();
                                }
                            }
                        }
                    }
                }
                ColouredButton {
                    objectName: "CancelSyncButton"
                    text: "Cancel"
                    fill: Theme.destructive
                    visible: root.viewModel.isSyncing
                    onClicked: root.viewModel.cancelSyncCommand.execute()
                }
            }
        }

        Rectangle {
            objectName: "NotInstalledBanner"

            Layout.fillWidth: true
            visible: root.viewModel.isNotInstalled
            implicitHeight: notInstalledRow.implicitHeight + 24
            color: Theme.warning

            RowLayout {
                id: notInstalledRow

                anchors.fill: parent
                anchors.margins: 12
                spacing: 0

                Label {
                    text: "Harrowmint is not installed. Go to "
                    color: Theme.contentOnColor
                }
                Button {
                    id: settingsLink
                    objectName: "SettingsLink"

                    padding: 0
                    background: Item {}
                    enabled: root.viewModel.goToSettingsHarrowmintCommand.canExecute
                    onClicked: root.viewModel.goToSettingsHarrowmintCommand.execute()
                    contentItem: Text {
                        text: "Settings"
                        font.bold: true
                        font.underline: settingsLink.hovered
                        color: Theme.contentOnColor
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
                Label {
                    Layout.fillWidth: true
                    text: " to install it."
                    color: Theme.contentOnColor
                }
            }
        }

        Rectangle {
            objectName: "ErrorBanner"

            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: Math.min(200, errorText.implicitHeight) + 16
            color: Theme.destructive

            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    TextEdit {
                        id: errorText
                        objectName: "ErrorText"

                        width: parent.width
                        text: root.viewModel.errorMessage
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.contentOnColor
                    }
                }
                DismissButton {
                    objectName: "DismissErrorButton"
                    Layout.alignment: Qt.AlignTop
                    onClicked: root.viewModel.dismissErrorCommand.execute()
                }
            }
        }

        Rectangle {
            objectName: "SuccessBanner"

            Layout.fillWidth: true
            visible: root.viewModel.successMessage.length > 0
            implicitHeight: successRow.implicitHeight + 16
            color: Theme.positive

            RowLayout {
                id: successRow

                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Label {
                    objectName: "SuccessText"
                    Layout.fillWidth: true
                    text: root.viewModel.successMessage
                    elide: Text.ElideRight
                    color: Theme.contentOnColor
                }
                DismissButton {
                    objectName: "DismissSuccessButton"
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: root.viewModel.dismissSuccessCommand.execute()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                id: scroller
                objectName: "Scroller"

                anchors.fill: parent
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                Item {
                    width: scroller.availableWidth
                    implicitHeight: contentPanel.implicitHeight + 2 * contentPanel.margin

                    // Presses on the cards' empty space reach the view's handler through here.
                    TapHandler {
                        gesturePolicy: TapHandler.DragThreshold
                        onPressedChanged: {
                            if (pressed)
                                root.viewModel.disarmRemoveButtons();
                        }
                    }

                    ColumnLayout {
                        id: contentPanel
                        objectName: "HarrowmintContentPanel"

                        readonly property int margin: root.compact ? 12 : 24

                        x: contentPanel.margin
                        y: contentPanel.margin
                        width: parent.width - 2 * contentPanel.margin
                        spacing: 16

                        Card {
                            objectName: "RunCard"
                            visible: root.viewModel.isSyncing

                            Label {
                                objectName: "SyncingOperation"
                                Layout.fillWidth: true
                                text: root.viewModel.syncingOperation
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                                wrapMode: Text.Wrap
                            }
                            ProgressBar {
                                Layout.fillWidth: true
                                indeterminate: true
                            }
                        }

                        ColumnLayout {
                            objectName: "OutputSection"

                            Layout.fillWidth: true
                            visible: root.viewModel.syncOutput.length > 0
                            spacing: 4

                            Button {
                                id: outputToggle
                                objectName: "OutputToggle"

                                Layout.alignment: Qt.AlignLeft
                                text: root.viewModel.isSyncOutputVisible ? "▼ Hide Output"
                                                                         : "▶ View Output"
                                background: Item {}
                                contentItem: Text {
                                    text: outputToggle.text
                                    color: Theme.contentPrimary
                                }
                                onClicked: root.viewModel.toggleSyncOutputCommand.execute()
                            }
                            Card {
                                objectName: "OutputCard"
                                padding: 8
                                visible: root.viewModel.isSyncOutputVisible

                                ScrollView {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: Math.min(300 - 16, outputText.implicitHeight)
                                    contentWidth: availableWidth
                                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                                    TextArea {
                                        id: outputText
                                        objectName: "OutputText"

                                        text: root.viewModel.syncOutput
                                        readOnly: true
                                        wrapMode: TextEdit.Wrap
                                        font.family: root.monospaceFamily
                                        font.pixelSize: 12
                                        background: null
                                        color: Theme.contentPrimary
                                    }
                                }
                            }
                        }

                        Rectangle {
                            objectName: "AccountListCard"

                            Layout.fillWidth: true
                            visible: !root.viewModel.isFormOpen
                            implicitHeight: listColumn.implicitHeight + 32
                            color: Theme.surfaceBg
                            radius: 8
                            border.width: 1
                            border.color: Theme.borderSubtle

                            ColumnLayout {
                                id: listColumn

                                anchors.fill: parent
                                anchors.margins: 16
                                spacing: 0

                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.bottomMargin: 8

                                    Label {
                                        Layout.fillWidth: true
                                        text: "Account Map"
                                        font.pixelSize: 16
                                        font.weight: Font.DemiBold
                                        color: Theme.contentPrimary
                                    }
                                    Button {
                                        id: addButton
                                        objectName: "AddAccountButton"

                                        text: "+"
                                        font.bold: true
                                        font.pixelSize: 16
                                        implicitWidth: 36
                                        flat: true
                                        enabled: root.viewModel.isHarrowmintInstalled
                                        ToolTip.text: "Add account"
                                        ToolTip.visible: addButton.hovered
                                        ToolTip.delay: 500
                                        onClicked: root.viewModel.startAddAccountCommand.execute()
                                    }
                                }

                                Repeater {
                                    id: rowRepeater

                                    model: root.viewModel.accounts
                                    delegate: RowLayout {
                                        id: accountRow

                                        required property BankAccountViewModel item
                                        required property int index
                                        readonly property BankAccountViewModel row: accountRow.item

                                        objectName: "AccountRow"
                                        Layout.fillWidth: true
                                        Layout.topMargin: 1
                                        Layout.bottomMargin: 1

                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2

                                            Label {
                                                objectName: "RowAccount"
                                                Layout.fillWidth: true
                                                text: accountRow.row?.quintavelAccount ?? ""
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                                color: Theme.contentPrimary
                                            }
                                            RowLayout {
                                                spacing: 8
                                                Label {
                                                    objectName: "RowId"
                                                    text: accountRow.row?.id ?? ""
                                                    font.pixelSize: 11
                                                    color: Theme.contentSecondary
                                                }
                                                Label {
                                                    objectName: "ConfiguredMark"
                                                    text: "Configured"
                                                    visible: accountRow.row?.hasCredentials ?? false
                                                    font.pixelSize: 11
                                                    font.weight: Font.DemiBold
                                                    color: Theme.positive
                                                }
                                                Label {
                                                    objectName: "ManualLoginMark"
                                                    text: "Manual Login"
                                                    visible: !(accountRow.row?.hasCredentials ?? false)
                                                    font.pixelSize: 11
                                                    color: Theme.contentMuted
                                                }
                                            }
                                        }
                                        RowLayout {
                                            Layout.alignment: Qt.AlignVCenter
                                            spacing: 4

                                            IconButton {
                                                objectName: "EditAccountButton"
                                                iconName: "PencilOutline"
                                                tip: "Edit account"
                                                onClicked: root.viewModel.editAccountCommand.execute(accountRow.row)
                                            }
                                            IconButton {
                                                // The trash-btn button: "confirming" while armed.
                                                objectName: "RemoveAccountButton"
                                                property bool confirming: accountRow.row?.isRemoveArmed ?? false
                                                iconName: "TrashCanOutline"
                                                iconColor: confirming ? Theme.destructive : Theme.contentMuted
                                                tip: "Remove account"
                                                enabled: root.viewModel.removeAccountCommand.canExecute
                                                onClicked: root.viewModel.removeAccountCommand.execute(accountRow.row)
                                            }
                                        }
                                    }
                                }

                                Label {
                                    objectName: "EmptyListText"

                                    Layout.fillWidth: true
                                    Layout.topMargin: 8
                                    Layout.bottomMargin: 8
                                    visible: rowRepeater.count === 0
                                    text: "No bank accounts configured. Click + to get started."
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                    color: Theme.contentSecondary
                                }
                            }
                        }

                        Card {
                            objectName: "AccountForm"
                            visible: root.viewModel.isFormOpen
                            spacing: 16

                            Label {
                                objectName: "FormTitle"
                                text: root.viewModel.formTitle
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "Credentials are stored securely using your operating system's credential manager."
                                font.pixelSize: 11
                                wrapMode: Text.Wrap
                                color: Theme.contentSecondary
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: 2
                                rowSpacing: 12
                                columnSpacing: 0

                                FormLabel { text: "Bank:" }
                                // On a narrow screen the buttons go under the box, which would
                                // otherwise have no room left.
                                GridLayout {
                                    Layout.fillWidth: true
                                    columns: root.compact ? 2 : 3
                                    rowSpacing: 8
                                    columnSpacing: 8

                                    AutoCompleteBox {
                                        id: bankBox
                                        objectName: "BankAutoCompleteBox"

                                        Layout.fillWidth: true
                                        Layout.columnSpan: root.compact ? 2 : 1
                                        enabled: root.viewModel.isHarrowmintInstalled
                                        placeholderText: "Search for a bank..."
                                        minimumPrefixLength: 1
                                        populator: BankScriptSuggestions {
                                            scripts: root.viewModel.availableScripts
                                        }
                                        text: root.viewModel.bankSearchText
                                        onTextChanged: {
                                            if (root.viewModel.bankSearchText !== text)
                                                root.viewModel.bankSearchText = text;
                                        }
                                        onItemChosen: item => root.viewModel.pickSuggestion(item)

                                        // A pick writes the box's text itself, which ends the
                                        // binding above: later changes of the model come here.
                                        Connections {
                                            target: root.viewModel
                                            function onBankSearchTextChanged() {
                                                if (bankBox.text !== root.viewModel.bankSearchText)
                                                    bankBox.text = root.viewModel.bankSearchText;
                                            }
                                        }
                                    }
                                    Button {
                                        objectName: "BrowseScriptButton"
                                        text: "Browse..."
                                        enabled: root.viewModel.isHarrowmintInstalled
                                                 && root.viewModel.pickScriptFileCommand.canExecute
                                        onClicked: root.viewModel.pickScriptFileCommand.execute()
                                    }
                                    Button {
                                        objectName: "AddNewBankButton"
                                        text: "+ Add New"
                                        enabled: root.viewModel.isHarrowmintInstalled
                                        onClicked: root.viewModel.openAddBankWizardCommand.execute()
                                    }
                                }

                                FormLabel { text: "Account:" }
                                AutoCompleteBox {
                                    id: accountBox
                                    objectName: "AccountBox"

                                    Connections {
                                        target: root.viewModel
                                        function onFormQuintavelAccountChanged() {
                                            if (accountBox.text !== root.viewModel.formQuintavelAccount)
                                                accountBox.text = root.viewModel.formQuintavelAccount;
                                        }
                                    }

                                    Layout.fillWidth: true
                                    placeholderText: "Type or select account..."
                                    minimumPrefixLength: 0
                                    populator: ListSuggestions {
                                        items: root.viewModel.availableAccountNames
                                    }
                                    text: root.viewModel.formQuintavelAccount
                                    onTextChanged: {
                                        if (root.viewModel.formQuintavelAccount !== text)
                                            root.viewModel.formQuintavelAccount = text;
                                    }
                                }

                                FormLabel { text: "Username:" }
                                TextField {
                                    id: userBox
                                    objectName: "UsernameBox"

                                    Layout.fillWidth: true
                                    placeholderText: root.viewModel.formUsernamePlaceholder
                                    text: root.viewModel.formUsername
                                    onTextEdited: root.viewModel.formUsername = text
                                    ToolTip.text: "If empty, you will need to log in manually"
                                    ToolTip.visible: userBox.hovered
                                    ToolTip.delay: 500
                                }

                                FormLabel { text: "Password:" }
                                TextField {
                                    id: passwordBox
                                    objectName: "PasswordBox"

                                    Layout.fillWidth: true
                                    echoMode: TextInput.Password
                                    passwordCharacter: "*"
                                    placeholderText: root.viewModel.formPasswordPlaceholder
                                    text: root.viewModel.formPassword
                                    onTextEdited: root.viewModel.formPassword = text
                                    ToolTip.text: "If empty, you will need to log in manually"
                                    ToolTip.visible: passwordBox.hovered
                                    ToolTip.delay: 500
                                }

                                Item { Layout.preferredWidth: 120 }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 6

                                    Note { text: "Saved only to secure local storage." }
                                    Note {
                                        text: "Credentials already saved. Leave blank to keep them."
                                        visible: root.viewModel.hasExistingCredentials
                                    }
                                    Button {
                                        objectName: "ClearCredentialsButton"
                                        Layout.alignment: Qt.AlignLeft
                                        text: "Clear saved credentials"
                                        font.pixelSize: 12
                                        visible: root.viewModel.hasExistingCredentials
                                        enabled: root.viewModel.clearCredentialsCommand.canExecute
                                        onClicked: root.viewModel.clearCredentialsCommand.execute()
                                    }
                                }

                                Item { Layout.preferredWidth: 120 }
                                CheckBox {
                                    objectName: "MultipleAccountsCheck"
                                    text: "This bank has multiple accounts"
                                    checked: root.viewModel.formHasMultipleAccounts
                                    onToggled: root.viewModel.formHasMultipleAccounts = checked
                                }

                                FormLabel {
                                    text: "Accounts:"
                                    visible: root.viewModel.formHasMultipleAccounts
                                }
                                TextField {
                                    objectName: "AccountFilterBox"

                                    Layout.fillWidth: true
                                    visible: root.viewModel.formHasMultipleAccounts
                                    placeholderText: "e.g. Checking"
                                    text: root.viewModel.formAccountFilter
                                    onTextEdited: root.viewModel.formAccountFilter = text
                                }

                                Item {
                                    Layout.preferredWidth: 120
                                    visible: root.viewModel.formHasMultipleAccounts
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    visible: root.viewModel.formHasMultipleAccounts

                                    Note { text: "Match by name or index, e.g. \"Checking\" or \"2\" (second listed account)" }
                                    Note { text: "Separate multiple accounts with a comma, e.g. \"Checking, Savings\" or \"1,2\"" }
                                    Note { text: "Partial match supported, e.g. \"checking\" matches \"MY CHECKING 1234\"" }
                                }

                                Item { Layout.preferredWidth: 120 }
                                RowLayout {
                                    spacing: 8

                                    ColouredButton {
                                        objectName: "SaveFormButton"
                                        text: "Save"
                                        fill: Theme.positive
                                        enabled: root.viewModel.saveFormCommand.canExecute
                                        onClicked: root.viewModel.saveFormCommand.execute()
                                    }
                                    Button {
                                        objectName: "CancelFormButton"
                                        text: "Cancel"
                                        onClicked: root.viewModel.cancelFormCommand.execute()
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "LoadingBar"

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                indeterminate: true
                visible: root.viewModel.isLoading
            }
        }
    }

    // The add-bank wizard: over all but the header's strip, which stays in sight (disabled).
    Rectangle {
        objectName: "WizardOverlay"

        anchors.fill: parent
        anchors.topMargin: 70
        visible: root.viewModel.isWizardOpen
        color: Theme.surfaceBg

        // Takes the presses, so nothing beneath reacts.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ViewLocatorHost {
            objectName: "WizardHost"

            anchors.fill: parent
            viewModel: root.viewModel.wizardViewModel
        }
    }

    // The import review: over the whole screen, header included.
    Rectangle {
        objectName: "ReviewOverlay"

        anchors.fill: parent
        visible: root.viewModel.isReviewOpen
        color: Theme.surfaceBg

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ViewLocatorHost {
            objectName: "ReviewHost"

            anchors.fill: parent
            viewModel: root.viewModel.reviewViewModel
        }
    }
}
