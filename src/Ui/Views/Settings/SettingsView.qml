import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Settings section: the header band, the error and success banners, and a scrolling column
// of cards (User, Storage, Appearance, Currency with price fetching, Updates, Harrowmint, About).
// Every change is written back by the view model at once. When the view model asks for the
// Harrowmint card to be highlighted, the card is scrolled into view.
Item {
    id: root
    objectName: "SettingsView"

    required property SettingsViewModel viewModel

    component Card: Rectangle {
        id: card

        default property alias content: cardColumn.data
        property string heading
        property int spacing: 16

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 40
        color: Theme.surfaceBg
        radius: 8

        ColumnLayout {
            id: cardColumn

            anchors.fill: parent
            anchors.margins: 20
            spacing: card.spacing

            Label {
                text: card.heading
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
            }
        }
    }

    component FieldLabel: Label {
        Layout.preferredWidth: 150
        Layout.alignment: Qt.AlignVCenter
        color: Theme.contentSecondary
    }

    component Banner: Rectangle {
        id: banner

        property string message
        property var dismiss

        Layout.fillWidth: true
        visible: banner.message.length > 0
        implicitHeight: bannerRow.implicitHeight + 12

        RowLayout {
            id: bannerRow

            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 6
            anchors.bottomMargin: 6

            Label {
                objectName: "BannerText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: banner.message
                wrapMode: Text.Wrap
                color: Theme.contentOnColor
            }
            Button {
                objectName: "DismissButton"
                Layout.alignment: Qt.AlignVCenter
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                background: Item {}
                contentItem: Text {
                    text: MaterialIcons.glyph("Close")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: 14
                    width: 14
                    height: 14
                    color: Theme.contentOnColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: banner.dismiss.execute()
            }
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

    // Scrolls the Harrowmint card into view once layout has caught up.
    function revealHarrowmint() {
        const top = harrowmintSection.mapToItem(cards, 0, 0).y + cards.y;
        const bottom = top + harrowmintSection.height;
        const flick = scroller.contentItem as Flickable;
        if (flick === null)
            return;
        let y = flick.contentY;
        if (bottom > y + scroller.height) y = bottom - scroller.height;
        if (top < y) y = top;
        flick.contentY = Math.max(0, y);
    }

    // A view made while the highlight is on (the section was just switched to) scrolls too.
    Component.onCompleted: {
        if (root.viewModel.highlightHarrowmint) Qt.callLater(root.revealHarrowmint); // qmllint disable type
    }

    Connections {
        target: root.viewModel
        function onHighlightHarrowmintChanged() {
            if (root.viewModel.highlightHarrowmint) Qt.callLater(root.revealHarrowmint); // qmllint disable type
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: 70
        }

        Banner {
            objectName: "ErrorBanner"
            color: Theme.destructive
            message: root.viewModel.errorMessage
            dismiss: root.viewModel.dismissErrorCommand
        }

        Banner {
            objectName: "SuccessBanner"
            color: Theme.positive
            message: root.viewModel.successMessage
            dismiss: root.viewModel.dismissSuccessCommand
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // A control that takes the keys below or above the visible part is scrolled into view.
            Connections {
                target: root.Window.window
                function onActiveFocusItemChanged() {
                    scroller.reveal(root.Window.window.activeFocusItem);
                }
            }

            ScrollView {
                id: scroller
                objectName: "Scroller"

                function reveal(item) {
                    const flick = scroller.contentItem as Flickable;
                    if (item === null || flick === null)
                        return;
                    let at = item;
                    while (at !== null && at !== flick.contentItem)
                        at = at.parent;
                    if (at === null)
                        return;
                    const top = item.mapToItem(flick.contentItem, 0, 0).y;
                    const margin = 16;
                    if (top < flick.contentY)
                        flick.contentY = Math.max(0, top - margin);
                    else if (top + item.height > flick.contentY + flick.height)
                        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height,
                                                              top + item.height - flick.height
                                                              + margin));
                }

                anchors.fill: parent
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                Item {
                    width: scroller.availableWidth
                    implicitHeight: cards.implicitHeight + 20

                    ColumnLayout {
                        id: cards

                        x: 10
                        y: 10
                        width: Math.min(600, parent.width - 20)
                        spacing: 10

                        Card {
                            objectName: "UserSection"
                            heading: "User"

                            RowLayout {
                                FieldLabel { text: "Your Name:" }
                                TextField {
                                    objectName: "UserNameBox"
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: 200
                                    placeholderText: "e.g. Alex"
                                    text: root.viewModel.userName
                                    onTextEdited: root.viewModel.userName = text
                                }
                                Item { Layout.fillWidth: true }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "Your name is recorded with each change so you can see who did what in History."
                                font.pixelSize: 12
                                color: Theme.contentSecondary
                                wrapMode: Text.Wrap
                            }
                        }

                        Card {
                            objectName: "StorageSection"
                            heading: "Storage"
                            spacing: 8
                            visible: root.viewModel.showStorageSection

                            Label {
                                Layout.fillWidth: true
                                text: root.viewModel.androidStorageLocationDisplay
                                wrapMode: Text.Wrap
                                color: Theme.contentPrimary
                            }
                            Button {
                                text: "Change..."
                                onClicked: root.viewModel.changeStorageLocationCommand.execute()
                            }
                        }

                        Card {
                            objectName: "AppearanceSection"
                            heading: "Appearance"

                            RowLayout {
                                FieldLabel { text: "Theme:" }
                                ComboBox {
                                    objectName: "ThemeBox"
                                    Layout.minimumWidth: 120
                                    model: root.viewModel.availableThemes
                                    currentIndex: model.indexOf(root.viewModel.selectedTheme)
                                    onActivated: root.viewModel.selectedTheme = currentText
                                }
                                Item { Layout.fillWidth: true }
                            }
                        }

                        Card {
                            objectName: "CurrencySection"
                            heading: "Currency"

                            GridLayout {
                                columns: 2
                                rowSpacing: 12
                                Layout.fillWidth: true

                                FieldLabel {
                                    text: "Main Currency:"
                                    ToolTip.text: "The default currency for new entries, and the currency reports are shown in."
                                    ToolTip.visible: presetHover.hovered
                                    HoverHandler { id: presetHover }
                                }
                                ComboBox {
                                    objectName: "CurrencyPresetBox"
                                    Layout.minimumWidth: 160
                                    model: root.viewModel.currencyPresetLabels
                                    currentIndex: root.viewModel.selectedCurrencyPresetIndex
                                    onActivated: index => root.viewModel.selectedCurrencyPresetIndex = index
                                    ToolTip.text: "The default currency for new entries, and the currency reports are shown in."
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                }

                                FieldLabel { text: "Symbol:" }
                                TextField {
                                    id: symbolBox
                                    objectName: "SymbolBox"
                                    Layout.maximumWidth: 80
                                    Layout.preferredWidth: 80
                                    maximumLength: 3
                                    text: root.viewModel.currencySymbol
                                    // Written back only when the box loses focus.
                                    onActiveFocusChanged: {
                                        if (!activeFocus) root.viewModel.currencySymbol = text;
                                    }
                                }

                                FieldLabel { text: "Position:" }
                                ComboBox {
                                    objectName: "PositionBox"
                                    Layout.minimumWidth: 160
                                    model: root.viewModel.availablePositions
                                    currentIndex: root.viewModel.selectedPositionIndex
                                    onActivated: index => root.viewModel.selectedPositionIndex = index
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 12

                                RowLayout {
                                    FieldLabel { text: "Auto-fetch prices:" }
                                    ComboBox {
                                        objectName: "AutoFetchBox"
                                        Layout.minimumWidth: 120
                                        model: root.viewModel.autoFetchIntervals
                                        currentIndex: root.viewModel.selectedAutoFetchIntervalIndex
                                        onActivated: index => root.viewModel.selectedAutoFetchIntervalIndex = index
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: "Security prices are provided by Twelve Data."
                                    color: Theme.contentSecondary
                                    wrapMode: Text.Wrap
                                }
                                LinkButton {
                                    objectName: "TwelveDataLink"
                                    text: "Get a free Twelve Data API key"
                                    onClicked: Qt.openUrlExternally("https://twelvedata.com/pricing")
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    FieldLabel { text: "API key:" }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        visible: !root.viewModel.hasTwelveDataKey
                                        spacing: 8
                                        TextField {
                                            objectName: "ApiKeyBox"
                                            // Narrower on a phone, so "Save" stays in view.
                                            Layout.fillWidth: true
                                            Layout.minimumWidth: 80
                                            Layout.maximumWidth: 220
                                            Layout.preferredWidth: 220
                                            echoMode: TextInput.Password
                                            passwordCharacter: "*"
                                            placeholderText: "Paste your API key..."
                                            text: root.viewModel.twelveDataApiKeyInput
                                            onTextEdited: root.viewModel.twelveDataApiKeyInput = text
                                        }
                                        Button {
                                            objectName: "SaveKeyButton"
                                            text: "Save"
                                            leftPadding: 12
                                            rightPadding: 12
                                            topPadding: 6
                                            bottomPadding: 6
                                            enabled: root.viewModel.saveTwelveDataKeyCommand.canExecute
                                            onClicked: root.viewModel.saveTwelveDataKeyCommand.execute()
                                        }
                                    }
                                    Button {
                                        objectName: "ClearKeyButton"
                                        visible: root.viewModel.hasTwelveDataKey
                                        text: "Clear"
                                        leftPadding: 12
                                        rightPadding: 12
                                        topPadding: 6
                                        bottomPadding: 6
                                        enabled: root.viewModel.clearTwelveDataKeyCommand.canExecute
                                        onClicked: root.viewModel.clearTwelveDataKeyCommand.execute()
                                    }
                                    Item {
                                        Layout.fillWidth: true
                                        visible: root.viewModel.hasTwelveDataKey
                                    }
                                }
                            }
                        }

                        Card {
                            objectName: "UpdatesSection"
                            heading: "Updates"
                            visible: root.viewModel.isDesktop

                            GridLayout {
                                columns: 2
                                rowSpacing: 12
                                Layout.fillWidth: true

                                FieldLabel { text: "Current Version:" }
                                Label {
                                    objectName: "CurrentVersion"
                                    text: root.viewModel.currentVersion
                                    color: Theme.contentPrimary
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                FieldLabel { text: "Auto Update:" }
                                Switch {
                                    objectName: "AutoUpdateSwitch"
                                    checked: root.viewModel.autoUpdateEnabled
                                    text: checked ? "On" : "Off"
                                    onToggled: {
                                        root.viewModel.autoUpdateEnabled = checked;
                                        root.viewModel.toggleAutoUpdateCommand.execute();
                                    }
                                }

                                FieldLabel {
                                    text: "New Version:"
                                    visible: root.viewModel.isUpdateAvailable
                                }
                                RowLayout {
                                    spacing: 12
                                    visible: root.viewModel.isUpdateAvailable
                                    Label {
                                        objectName: "AvailableVersion"
                                        text: root.viewModel.availableVersion
                                        font.weight: Font.DemiBold
                                        color: Theme.positive
                                        Layout.alignment: Qt.AlignVCenter
                                    }
                                    ColouredButton {
                                        objectName: "RestartButton"
                                        text: "Restart to Update"
                                        fill: Theme.positive
                                        topPadding: 4
                                        bottomPadding: 4
                                        leftPadding: 12
                                        rightPadding: 12
                                        visible: root.viewModel.isUpdateReady
                                        onClicked: root.viewModel.applyUpdateCommand.execute()
                                    }
                                }
                            }

                            RowLayout {
                                spacing: 12
                                Button {
                                    objectName: "CheckUpdatesButton"
                                    text: "Check for Updates"
                                    leftPadding: 16
                                    rightPadding: 16
                                    topPadding: 8
                                    bottomPadding: 8
                                    enabled: !root.viewModel.isCheckingForUpdates
                                    onClicked: root.viewModel.checkForUpdatesCommand.execute()
                                }
                                ProgressBar {
                                    objectName: "UpdateProgress"
                                    Layout.preferredWidth: 100
                                    Layout.alignment: Qt.AlignVCenter
                                    indeterminate: true
                                    visible: root.viewModel.isCheckingForUpdates
                                }
                            }
                        }

                        Card {
                            id: harrowmintSection
                            objectName: "HarrowmintSection"
                            heading: "Harrowmint"
                            visible: root.viewModel.isDesktop
                            border.width: 2
                            border.color: root.viewModel.highlightHarrowmint ? Theme.accentSecondary
                                                                             : "#00ffffff"

                            GridLayout {
                                columns: 2
                                rowSpacing: 12
                                Layout.fillWidth: true

                                FieldLabel { text: "Status:" }
                                RowLayout {
                                    spacing: 8
                                    Rectangle {
                                        objectName: "StatusBadge"
                                        radius: 4
                                        color: root.viewModel.isHarrowmintInstalled ? Theme.positive
                                                                                    : Theme.warning
                                        implicitWidth: statusText.implicitWidth + 16
                                        implicitHeight: statusText.implicitHeight + 8
                                        Label {
                                            id: statusText
                                            objectName: "StatusText"
                                            anchors.centerIn: parent
                                            text: root.viewModel.harrowmintStatusText
                                            color: Theme.contentOnColor
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }

                                FieldLabel {
                                    text: "Version:"
                                    visible: root.viewModel.isHarrowmintInstalled
                                }
                                Label {
                                    objectName: "ToolVersion"
                                    text: root.viewModel.harrowmintVersion
                                    color: Theme.contentPrimary
                                    Layout.alignment: Qt.AlignVCenter
                                    visible: root.viewModel.isHarrowmintInstalled
                                }

                                FieldLabel { text: "Location:" }
                                TextField {
                                    objectName: "LocationBox"
                                    Layout.fillWidth: true
                                    readOnly: true
                                    font.pixelSize: 12
                                    text: root.viewModel.harrowmintLocation
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                visible: root.viewModel.isHarrowmintDownloading
                                Label {
                                    text: "Downloading..."
                                    font.pixelSize: 12
                                    color: Theme.contentSecondary
                                }
                                ProgressBar {
                                    objectName: "DownloadProgress"
                                    Layout.fillWidth: true
                                    implicitHeight: 8
                                    from: 0
                                    to: 1
                                    value: root.viewModel.harrowmintDownloadProgress
                                }
                            }

                            RowLayout {
                                spacing: 12
                                Button {
                                    objectName: "BrowseButton"
                                    text: "Browse..."
                                    leftPadding: 16
                                    rightPadding: 16
                                    topPadding: 8
                                    bottomPadding: 8
                                    onClicked: root.viewModel.browseHarrowmintLocationCommand.execute()
                                }
                                Button {
                                    objectName: "ResetButton"
                                    text: "Reset"
                                    leftPadding: 16
                                    rightPadding: 16
                                    topPadding: 8
                                    bottomPadding: 8
                                    visible: root.viewModel.isUsingCustomHarrowmintLocation
                                    ToolTip.text: "Reset to default location"
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    onClicked: root.viewModel.resetHarrowmintLocationCommand.execute()
                                }
                            }

                            RowLayout {
                                spacing: 12
                                ColouredButton {
                                    objectName: "InstallButton"
                                    text: "Install"
                                    fill: Theme.accentSecondary
                                    visible: !root.viewModel.isHarrowmintInstalled
                                    enabled: !root.viewModel.isHarrowmintDownloading
                                    onClicked: root.viewModel.installHarrowmintCommand.execute()
                                }
                                Button {
                                    objectName: "ToolCheckButton"
                                    text: "Check for Updates"
                                    leftPadding: 16
                                    rightPadding: 16
                                    topPadding: 8
                                    bottomPadding: 8
                                    visible: root.viewModel.isHarrowmintInstalled
                                    enabled: !root.viewModel.isHarrowmintDownloading
                                    onClicked: root.viewModel.checkHarrowmintUpdatesCommand.execute()
                                }
                                ColouredButton {
                                    objectName: "ToolUpdateButton"
                                    text: "Update"
                                    fill: Theme.positive
                                    visible: root.viewModel.isHarrowmintUpdateAvailable
                                    enabled: !root.viewModel.isHarrowmintDownloading
                                    onClicked: root.viewModel.installHarrowmintCommand.execute()
                                }
                            }
                        }

                        Card {
                            objectName: "AboutSection"
                            heading: "About"
                            spacing: 12

                            GridLayout {
                                columns: 2
                                columnSpacing: 16
                                rowSpacing: 8

                                Label { text: "Website:"; color: Theme.contentSecondary }
                                LinkButton {
                                    text: "quintavel.app"
                                    onClicked: Qt.openUrlExternally("https://quintavel.app")
                                }
                                Label { text: "Support:"; color: Theme.contentSecondary }
                                LinkButton {
                                    text: "support@quintavel.app"
                                    onClicked: Qt.openUrlExternally("mailto:support@quintavel.app")
                                }
                                Label { text: "Community:"; color: Theme.contentSecondary }
                                LinkButton {
                                    text: "forum.quintavel.app"
                                    onClicked: Qt.openUrlExternally("https://forum.quintavel.app")
                                }
                            }
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "LoadingBar"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                indeterminate: true
                visible: root.viewModel.isLoading
            }
        }
    }
}
