import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The YNAB web-API page: the token form until a token has listed the budgets, then the budget
// choice with the import flyout (date range, budget allocations) and Disconnect. A press anywhere
// the controls leave alone disarms Disconnect.
Item {
    id: root
    objectName: "YnabApiViewRoot"

    required property YnabApiViewModel viewModel

    readonly property bool narrow: root.width > 0 && root.width < 600
    readonly property string tokenPage: "app.ynab.com/settings/developer"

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
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "YnabApiViewHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: root.narrow ? 56 : 70

            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "YNAB API"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.contentOnColor
                    elide: Text.ElideRight
                }
                Button {
                    id: importButton

                    objectName: "ImportDropDown"
                    visible: !root.viewModel.isSetupMode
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
                        width: Math.max(280, implicitWidth)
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
                            CheckBox {
                                objectName: "SkipAllocationsCheck"
                                Layout.leftMargin: 4
                                Layout.rightMargin: 4
                                Layout.bottomMargin: 4
                                text: "Skip budget allocations"
                                checked: root.viewModel.skipBudgetAllocations
                                onToggled: root.viewModel.skipBudgetAllocations = checked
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
                                enabled: root.viewModel.importCommand.canExecute
                                onClicked: {
                                    flyout.close();
                                    root.viewModel.importCommand.execute();
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "YnabApiError"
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

                    objectName: "YnabApiContentPanel"
                    x: content.margin
                    y: content.margin
                    width: scroll.width - 2 * content.margin
                    spacing: 16

                    // ---- the token card ----
                    Rectangle {
                        objectName: "TokenCard"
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
                                text: "Connect to YNAB"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                objectName: "TokenIntro"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                textFormat: Text.StyledText
                                color: Theme.contentSecondary
                                linkColor: Theme.accentPrimary
                                text: "Enter your YNAB Personal Access Token. You can create one at <a href=\"https://" + root.tokenPage + "\">" + root.tokenPage + "</a> ."
                                onLinkActivated: (link) => Qt.openUrlExternally(link)
                                HoverHandler {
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
                                    text: "Access Token:"
                                    color: Theme.contentPrimary
                                }
                                TextField {
                                    objectName: "TokenBox"
                                    Layout.fillWidth: true
                                    echoMode: TextInput.Password
                                    passwordCharacter: "*"
                                    placeholderText: "Paste your personal access token..."
                                    text: root.viewModel.pat
                                    onTextEdited: root.viewModel.pat = text
                                    onAccepted: root.viewModel.connectCommand.execute()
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
                                             && root.viewModel.connectCommand.canExecute
                                    onClicked: root.viewModel.connectCommand.execute()
                                }
                            }
                        }
                    }

                    // ---- the budget card ----
                    Rectangle {
                        objectName: "BudgetCard"
                        Layout.fillWidth: true
                        visible: !root.viewModel.isSetupMode
                        implicitHeight: budget.implicitHeight + 40
                        radius: 8
                        color: Theme.surfaceRaised

                        ColumnLayout {
                            id: budget

                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: 16

                            Label {
                                text: "Select Budget"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            ComboBox {
                                objectName: "BudgetList"
                                Layout.preferredWidth: Math.min(300, budget.width)
                                model: root.viewModel.budgetNames
                                currentIndex: root.viewModel.selectedBudgetIndex
                                onActivated: (index) => root.viewModel.selectedBudgetIndex = index
                            }
                            Label {
                                objectName: "BudgetHint"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "Select a budget and click Import to fetch records and budget data."
                                color: Theme.contentSecondary
                            }
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "YnabApiProgress"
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

}
