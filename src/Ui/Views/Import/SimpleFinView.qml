pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The SimpleFIN page: the setup form until a bridge is connected, then the account map with the
// import flyout (accounts, date window) and Disconnect; the import review replaces the whole page
// while it is open. A press anywhere the controls leave alone disarms Disconnect.
Item {
    id: root
    objectName: "SimpleFinViewRoot"

    required property SimpleFinViewModel viewModel

    readonly property bool narrow: root.width > 0 && root.width < 600
    readonly property string bridgeAddress: "https://bridge.simplefin.org/simplefin/create"

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceBg
    }

    // Below every control: only presses that nothing above took reach it.
    MouseArea {
        objectName: "DisarmArea"
        anchors.fill: parent
        onPressed: (mouse) => {
            if (root.viewModel.isDisconnectArmed)
                root.viewModel.isDisconnectArmed = false;
            mouse.accepted = false;
        }
    }

    component PositiveButton: Button {
        id: positive

        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8
        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: Theme.positive
            opacity: positive.enabled ? (positive.down ? 0.8 : 1.0) : 0.5
        }
        contentItem: Label {
            text: positive.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.contentOnColor
        }
    }

    ColumnLayout {
        objectName: "SimpleFinContainer"
        anchors.fill: parent
        spacing: 0
        visible: !root.viewModel.isReviewOpen

        ViewHeader {
            objectName: "SimpleFinViewHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: root.narrow ? 56 : 70

            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "SimpleFIN"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.contentOnColor
                    elide: Text.ElideRight
                }
                Button {
                    id: importButton

                    objectName: "ImportDropDown"
                    visible: !root.viewModel.isSetupMode
                    enabled: !root.viewModel.hasUnsavedMappings
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: flyout.opened ? flyout.close() : flyout.open()
                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: Theme.positive
                        opacity: importButton.enabled ? 1.0 : 0.5
                    }
                    contentItem: RowLayout {
                        spacing: 4
                        Label {
                            text: "Import"
                            color: Theme.contentOnColor
                        }
                        Label {
                            text: "▼"
                            font.pixelSize: 10
                            color: Theme.contentOnColor
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }

                    Popup {
                        id: flyout

                        objectName: "ImportFlyout"
                        y: importButton.height + 4
                        x: Math.min(0, importButton.width - width)
                        width: 320
                        padding: 4
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        background: Rectangle {
                            color: Theme.surfaceRaised
                            border.color: Theme.borderSubtle
                            border.width: 1
                            radius: 6
                        }

                        ColumnLayout {
                            width: parent.width
                            spacing: 0

                            RowLayout {
                                Layout.margins: 4
                                spacing: 8
                                Button {
                                    objectName: "SelectAllButton"
                                    text: "Select All"
                                    font.pixelSize: 11
                                    leftPadding: 4
                                    rightPadding: 4
                                    topPadding: 2
                                    bottomPadding: 2
                                    onClicked: root.viewModel.selectAllAccountsCommand.execute()
                                }
                                Button {
                                    objectName: "UnselectAllButton"
                                    text: "Unselect All"
                                    font.pixelSize: 11
                                    leftPadding: 4
                                    rightPadding: 4
                                    topPadding: 2
                                    bottomPadding: 2
                                    onClicked: root.viewModel.unselectAllAccountsCommand.execute()
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 4
                                implicitHeight: 1
                                color: Theme.borderSubtle
                            }
                            ListView {
                                objectName: "FlyoutAccounts"
                                Layout.fillWidth: true
                                Layout.preferredHeight: Math.min(250, contentHeight)
                                clip: true
                                interactive: contentHeight > height
                                model: root.viewModel.accounts
                                delegate: CheckBox {
                                    id: check

                                    required property int index
                                    required property SimpleFinAccountViewModel item

                                    objectName: "FlyoutAccount" + check.index
                                    width: ListView.view.width - 8
                                    x: 4
                                    topPadding: 2
                                    bottomPadding: 2
                                    text: check.item.displayName
                                    checked: check.item.isEnabled
                                    onToggled: check.item.isEnabled = check.checked
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                Layout.bottomMargin: 4
                                implicitHeight: 1
                                color: Theme.borderSubtle
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 4
                                Layout.topMargin: 4
                                Layout.rightMargin: 4
                                Layout.bottomMargin: 8
                                columns: 2
                                rowSpacing: 4

                                CheckBox {
                                    objectName: "IgnoreBeforeCheck"
                                    Layout.preferredWidth: Math.max(120, implicitWidth)
                                    text: "Ignore before"
                                    checked: root.viewModel.ignoreBeforeEnabled
                                    onToggled: root.viewModel.ignoreBeforeEnabled = checked
                                }
                                DatePicker {
                                    id: beforePicker

                                    objectName: "IgnoreBeforePicker"
                                    Layout.fillWidth: true
                                    enabled: root.viewModel.ignoreBeforeEnabled
                                    dateText: root.viewModel.ignoreBeforeDate
                                    onDateTextChanged: {
                                        if (root.viewModel.ignoreBeforeDate !== beforePicker.dateText)
                                            root.viewModel.ignoreBeforeDate = beforePicker.dateText;
                                    }
                                }
                                CheckBox {
                                    objectName: "IgnoreAfterCheck"
                                    Layout.preferredWidth: Math.max(120, implicitWidth)
                                    text: "Ignore after"
                                    checked: root.viewModel.ignoreAfterEnabled
                                    onToggled: root.viewModel.ignoreAfterEnabled = checked
                                }
                                DatePicker {
                                    id: afterPicker

                                    objectName: "IgnoreAfterPicker"
                                    Layout.fillWidth: true
                                    enabled: root.viewModel.ignoreAfterEnabled
                                    dateText: root.viewModel.ignoreAfterDate
                                    onDateTextChanged: {
                                        if (root.viewModel.ignoreAfterDate !== afterPicker.dateText)
                                            root.viewModel.ignoreAfterDate = afterPicker.dateText;
                                    }
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.bottomMargin: 4
                                implicitHeight: 1
                                color: Theme.borderSubtle
                            }
                            PositiveButton {
                                objectName: "FlyoutImportButton"
                                Layout.fillWidth: true
                                Layout.margins: 4
                                text: "Import"
                                topPadding: 6
                                bottomPadding: 6
                                enabled: root.viewModel.hasEnabledAccounts
                                         && root.viewModel.syncSelectedCommand.canExecute
                                onClicked: {
                                    flyout.close();
                                    root.viewModel.syncSelectedCommand.execute();
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "SimpleFinError"
            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: errorText.implicitHeight + 24
            color: Theme.destructive

            Label {
                id: errorText

                anchors.fill: parent
                anchors.margins: 12
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.contentOnColor
                text: root.viewModel.errorMessage
            }
        }

        Rectangle {
            objectName: "SimpleFinSuccess"
            Layout.fillWidth: true
            visible: root.viewModel.successMessage.length > 0
            implicitHeight: successText.implicitHeight + 24
            color: Theme.positive

            Label {
                id: successText

                anchors.fill: parent
                anchors.margins: 12
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.contentOnColor
                text: root.viewModel.successMessage
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: scroll

                anchors.fill: parent
                contentWidth: width
                contentHeight: content.implicitHeight + 2 * content.margin
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                // The Flickable takes presses on the cards for itself: this one sees them first.
                MouseArea {
                    width: scroll.contentWidth
                    height: scroll.contentHeight
                    onPressed: (mouse) => {
                        if (root.viewModel.isDisconnectArmed)
                            root.viewModel.isDisconnectArmed = false;
                        mouse.accepted = false;
                    }
                }

                ColumnLayout {
                    id: content

                    readonly property int margin: root.narrow ? 12 : 24

                    objectName: "SimpleFinContentPanel"
                    x: content.margin
                    y: content.margin
                    width: scroll.width - 2 * content.margin
                    spacing: 16

                    // ---- the set-up card ----
                    Rectangle {
                        objectName: "SetupCard"
                        Layout.fillWidth: true
                        visible: root.viewModel.isSetupMode
                        implicitHeight: setup.implicitHeight + 40
                        radius: 8
                        color: Theme.surfaceRaised

                        ColumnLayout {
                            id: setup

                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: 16

                            Label {
                                text: "Connect to SimpleFIN"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                objectName: "SetupIntro"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                textFormat: Text.StyledText
                                color: Theme.contentSecondary
                                linkColor: Theme.accentPrimary
                                text: "SimpleFIN Bridge provides read-only access to your bank accounts. To get started, <a href=\"" + root.bridgeAddress + "\">create a setup token</a> then paste it below."
                                onLinkActivated: (link) => Qt.openUrlExternally(link)
                                ToolTip.visible: introHover.hovered && hoveredLink.length > 0
                                ToolTip.text: root.bridgeAddress
                                HoverHandler {
                                    id: introHover
                                    cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                                }
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: root.narrow ? 1 : 2
                                rowSpacing: 12
                                columnSpacing: 8

                                Label {
                                    Layout.preferredWidth: 120
                                    text: "Setup Token:"
                                    color: Theme.contentPrimary
                                }
                                TextField {
                                    objectName: "SetupTokenBox"
                                    Layout.fillWidth: true
                                    echoMode: TextInput.Password
                                    passwordCharacter: "*"
                                    placeholderText: "Paste your SimpleFIN setup token..."
                                    text: root.viewModel.setupToken
                                    onTextEdited: root.viewModel.setupToken = text
                                    onAccepted: root.viewModel.claimTokenCommand.execute()
                                }
                                Item {
                                    visible: !root.narrow
                                    implicitWidth: 1
                                }
                                PositiveButton {
                                    objectName: "ConnectButton"
                                    text: "Connect"
                                    leftPadding: 16
                                    rightPadding: 16
                                    topPadding: 6
                                    bottomPadding: 6
                                    enabled: !root.viewModel.isLoading
                                             && root.viewModel.claimTokenCommand.canExecute
                                    onClicked: root.viewModel.claimTokenCommand.execute()
                                }
                            }
                        }
                    }

                    // ---- the account card ----
                    Rectangle {
                        objectName: "AccountCard"
                        Layout.fillWidth: true
                        visible: !root.viewModel.isSetupMode
                        implicitHeight: accountsColumn.implicitHeight + 32
                        radius: 8
                        color: Theme.surfaceRaised
                        border.color: Theme.borderSubtle
                        border.width: 1

                        ColumnLayout {
                            id: accountsColumn

                            anchors.fill: parent
                            anchors.margins: 16
                            spacing: 8

                            Label {
                                objectName: "AccountMapHeading"
                                Layout.bottomMargin: 4
                                text: "Account Map"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Repeater {
                                model: root.viewModel.accounts

                                ColumnLayout {
                                    id: row

                                    required property int index
                                    required property SimpleFinAccountViewModel item

                                    Layout.fillWidth: true
                                    Layout.topMargin: 4
                                    Layout.bottomMargin: 4
                                    spacing: 2

                                    Label {
                                        Layout.fillWidth: true
                                        text: row.item.displayName
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        color: Theme.contentPrimary
                                    }
                                    RowLayout {
                                        spacing: 8
                                        Label {
                                            objectName: "Balance" + row.index
                                            text: row.item.balance + " " + row.item.currency
                                            font.pixelSize: 12
                                            color: Theme.contentSecondary
                                        }
                                        Label {
                                            objectName: "CurrencyNote" + row.index
                                            visible: row.item.hasCurrencyMismatch
                                            text: "(mismatch: " + row.item.currency + " - will be tagged)"
                                            font.pixelSize: 11
                                            color: Theme.warning
                                        }
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Layout.topMargin: 2
                                        spacing: 0

                                        AutoCompleteBox {
                                            objectName: "AccountBox" + row.index
                                            Layout.fillWidth: true
                                            minimumPrefixLength: 0
                                            placeholderText: "Account path (e.g. Assets:Checking)..."
                                            text: row.item.quintavelAccount
                                            populator: ListSuggestions {
                                                items: root.viewModel.availableAccountNames
                                            }
                                            onTextChanged: {
                                                if (row.item.quintavelAccount !== text)
                                                    row.item.quintavelAccount = text;
                                            }
                                        }
                                        Item {
                                            Layout.preferredWidth: 50
                                            Layout.fillHeight: true

                                            Rectangle {
                                                objectName: "NewBadge" + row.index
                                                anchors.centerIn: parent
                                                anchors.horizontalCenterOffset: 3
                                                visible: row.item.isNew
                                                radius: 4
                                                color: Theme.accentPrimary
                                                implicitWidth: badgeText.implicitWidth + 12
                                                implicitHeight: badgeText.implicitHeight + 4

                                                Label {
                                                    id: badgeText
                                                    anchors.centerIn: parent
                                                    text: "new"
                                                    font.pixelSize: 11
                                                    color: Theme.contentOnColor
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Label {
                                objectName: "NoAccountsText"
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                Layout.bottomMargin: 8
                                visible: root.viewModel.accounts.count === 0
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "No accounts found. Click Refresh to reload from SimpleFIN."
                                color: Theme.contentSecondary
                            }
                            RowLayout {
                                spacing: 8
                                Button {
                                    objectName: "RefreshButton"
                                    text: "Refresh"
                                    leftPadding: 12
                                    rightPadding: 12
                                    topPadding: 6
                                    bottomPadding: 6
                                    enabled: root.viewModel.refreshAccountsCommand.canExecute
                                    onClicked: root.viewModel.refreshAccountsCommand.execute()
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    ToolTip.text: "Fetch the latest account list from SimpleFIN"
                                }
                                Button {
                                    objectName: "SaveButton"
                                    text: "Save"
                                    visible: root.viewModel.accounts.count > 0
                                    leftPadding: 12
                                    rightPadding: 12
                                    topPadding: 6
                                    bottomPadding: 6
                                    enabled: root.viewModel.hasUnsavedMappings
                                             && root.viewModel.saveMappingsCommand.canExecute
                                    onClicked: root.viewModel.saveMappingsCommand.execute()
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    ToolTip.text: "Save account mappings"
                                }
                            }
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "SimpleFinProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                visible: root.viewModel.isLoading
                indeterminate: true
            }
        }

        // ---- the footer ----
        Item {
            Layout.fillWidth: true
            visible: !root.viewModel.isSetupMode
            implicitHeight: disconnectButton.implicitHeight + 20

            Button {
                id: disconnectButton

                readonly property bool armed: root.viewModel.isDisconnectArmed

                objectName: "DisconnectButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Disconnect"
                font.pixelSize: 12
                leftPadding: 12
                rightPadding: 12
                topPadding: 4
                bottomPadding: 4
                enabled: root.viewModel.disconnectCommand.canExecute
                onClicked: root.viewModel.disconnectCommand.execute()
                background: Rectangle {
                    radius: 4
                    color: disconnectButton.armed ? Theme.destructive : "transparent"
                    border.color: Theme.borderSubtle
                    border.width: 1
                }
                contentItem: Label {
                    text: disconnectButton.text
                    font: disconnectButton.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: disconnectButton.armed ? Theme.contentOnColor : Theme.destructive
                }
            }
        }
    }

    // ---- the review, over the whole page ----
    Rectangle {
        objectName: "SimpleFinReviewPanel"
        anchors.fill: parent
        visible: root.viewModel.isReviewOpen
        color: Theme.surfaceBg

        ImportReviewLoader {
            anchors.fill: parent
            active: root.viewModel.isReviewOpen && root.viewModel.reviewViewModel !== null
            review: root.viewModel.reviewViewModel
        }
    }
}
