import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The frame of everything the user sees: the error strip, the sidebar with the sections and the
// journal commands, the content area with the current section's screen (or the welcome panel),
// the modal layer and the terms panel. The layout mode follows the width.
Pane {
    id: root

    required property MainViewModel viewModel
    readonly property IModalService modals: root.viewModel.modals
    readonly property JournalUiService journals: root.viewModel.journals
    // The width the layout mode was last worked out for.
    property real measuredWidth: 0

    padding: 0
    background: Rectangle { color: Theme.surfaceBg }

    // Works the mode out when the width changed by more than a pixel and asks for it on the next
    // turn of the event loop (one request pending at a time; the latest width wins).
    function updateLayoutMode() {
        if (Math.abs(root.width - root.measuredWidth) <= 1)
            return;
        root.measuredWidth = root.width;
        layoutModeUpdate.restart();
    }
    onWidthChanged: root.updateLayoutMode()
    Component.onCompleted: root.updateLayoutMode()

    Timer {
        id: layoutModeUpdate

        interval: 0
        onTriggered: {
            const mode = root.viewModel.layoutModeForWidth(root.measuredWidth);
            if (mode !== root.viewModel.layoutMode)
                root.viewModel.layoutMode = mode;
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBar {
            objectName: "ErrorStrip"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        RowLayout {
            objectName: "ShellContainer"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The sidebar: wide with texts while open, a strip of icons while closed.
            Rectangle {
                id: sidebar
                objectName: "Sidebar"

                Layout.fillHeight: true
                Layout.preferredWidth: root.viewModel.isSidebarOpen ? 200 : 48
                color: Theme.sidebarBg
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    ViewHeader {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 70

                        RowLayout {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 6
                            spacing: 4

                            ToolButton {
                                objectName: "SidebarButton"
                                text: MaterialIcons.glyph("Menu")
                                font.family: MaterialIcons.fontFamily
                                font.pixelSize: 24
                                onClicked: root.viewModel.toggleSidebarCommand.execute()
                            }
                            Label {
                                visible: root.viewModel.isSidebarOpen
                                text: MaterialIcons.glyph("Wallet")
                                font.family: MaterialIcons.fontFamily
                                font.pixelSize: 32
                                color: Theme.accentPrimary
                            }
                        }
                    }

                    Flickable {
                        id: sidebarFlick

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentHeight: entries.implicitHeight + 16
                        clip: true

                        ColumnLayout {
                            id: entries
                            y: 8
                            width: sidebarFlick.width
                            spacing: 4

                            MainNavigationEntry {
                                objectName: "PlanEntry"
                                label: "Plan"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "CalendarMonth"
                                command: root.viewModel.navigateToPlanCommand
                                active: root.viewModel.isPlanActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "RecordsEntry"
                                label: "Records"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "FormatListBulleted"
                                command: root.viewModel.navigateToRecordsCommand
                                active: root.viewModel.isRecordsActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "AccountsEntry"
                                label: "Accounts"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "Bank"
                                command: root.viewModel.navigateToAccountsCommand
                                active: root.viewModel.isAccountsActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "ReflectEntry"
                                label: "Reflect"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "ChartLine"
                                command: root.viewModel.navigateToReportsCommand
                                active: root.viewModel.isReflectActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "RulesEntry"
                                label: "Rules"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "Gavel"
                                command: root.viewModel.navigateToRulesCommand
                                active: root.viewModel.isRulesActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "SyncEntry"
                                label: "Sync"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "CloudSync"
                                command: root.viewModel.navigateToSyncCommand
                                active: root.viewModel.isSyncActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "HistoryEntry"
                                label: "History"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "History"
                                command: root.viewModel.navigateToHistoryCommand
                                active: root.viewModel.isHistoryActive
                                enabled: root.viewModel.isJournalLoaded
                            }
                            MainNavigationEntry {
                                objectName: "SettingsEntry"
                                label: "Settings"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "Cog"
                                command: root.viewModel.navigateToSettingsCommand
                                active: root.viewModel.isSettingsActive
                            }

                            Rectangle {
                                Layout.fillWidth: true
                                Layout.topMargin: 12
                                Layout.bottomMargin: 12
                                implicitHeight: 1
                                visible: root.viewModel.isSidebarOpen
                                color: Theme.borderSubtle
                            }

                            MainNavigationEntry {
                                objectName: "OpenJournalButton"
                                label: "Open Journal..."
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "FolderOpen"
                                command: root.journals.pickJournalFileCommand
                            }
                            MainNavigationEntry {
                                objectName: "LoadDemoButton"
                                label: "Load Demo"
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "School"
                                command: root.journals.loadDemoCommand
                            }
                            MainNavigationEntry {
                                objectName: "NewJournalButton"
                                label: "New Journal..."
                                expanded: root.viewModel.isSidebarOpen
                                glyph: "FilePlus"
                                command: root.journals.newJournalCommand
                            }
                        }
                    }
                }
            }

            // The content area: the current screen, or the welcome panel.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.surfaceBg

                ViewLocatorHost {
                    id: contentHost
                    objectName: "ContentHost"

                    anchors.fill: parent
                    viewModel: root.viewModel.currentView
                    layoutKey: root.viewModel.layoutMode
                }

                ColumnLayout {
                    objectName: "WelcomePanel"

                    anchors.centerIn: parent
                    visible: root.viewModel.showWelcome
                    spacing: 12

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: MaterialIcons.glyph("Wallet")
                        font.family: MaterialIcons.fontFamily
                        font.pixelSize: 160
                        color: Theme.accentPrimary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Welcome to Quintavel"
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        color: Theme.contentPrimary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Open or create a journal to get started."
                        opacity: 0.6
                        color: Theme.contentPrimary
                    }
                }
            }
        }
    }

    // Escape cancels the top dialog only, whatever the modifiers and wherever the focus is.
    Shortcut {
        sequences: ["Esc", "Shift+Esc", "Ctrl+Esc", "Alt+Esc", "Meta+Esc"]
        context: Qt.WindowShortcut
        enabled: root.modals !== null && root.modals.current !== null
        onActivated: root.modals.current.cancel()
    }

    // The modal layer: the top dialog, centred in the middle 18 of 20 columns, over a dimmed
    // shell that takes no clicks while a dialog is open.
    Rectangle {
        id: modalLayer
        objectName: "ModalLayer"

        anchors.fill: parent
        z: 50
        visible: root.modals !== null && root.modals.hasModals
        color: Theme.modalOverlay

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        ViewLocatorHost {
            id: modalHost
            objectName: "ModalHost"

            x: parent.width / 20
            width: parent.width * 18 / 20
            height: Math.min(implicitHeight, parent.height)
            anchors.verticalCenter: parent.verticalCenter
            viewModel: root.modals?.current ?? null

            // Keys go to the new dialog, not to the screen beneath it.
            onViewModelChanged: {
                if (modalHost.viewModel !== null)
                    Qt.callLater(modalHost.forceActiveFocus);
            }
        }
    }

    // The terms, in front of everything until the user accepts them.
    Rectangle {
        objectName: "TermsPanel"

        anchors.fill: parent
        z: 100
        visible: root.viewModel.showTermsAcceptance
        color: Theme.modalOverlay

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 520)
            height: terms.implicitHeight + 48
            radius: 8
            color: Theme.surfaceRaised

            ColumnLayout {
                id: terms
                anchors.fill: parent
                anchors.margins: 24
                spacing: 16

                Label {
                    text: "Terms of Use"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.contentSecondary
                    text: "Quintavel keeps your records in plain-text journal files on your own "
                          + "computer. It is provided as is, without warranty of any kind; you "
                          + "are responsible for checking your records and keeping copies."
                }
                CheckBox {
                    objectName: "TermsCheckBox"
                    text: "I have read and accept the terms"
                    checked: root.viewModel.isTermsAccepted
                    onToggled: {
                        root.viewModel.isTermsAccepted = checked;
                        // The view model clears it after an acceptance: keep following it.
                        checked = Qt.binding(() => root.viewModel.isTermsAccepted);
                    }
                }
                Button {
                    objectName: "AcceptTermsButton"
                    Layout.alignment: Qt.AlignRight
                    text: "Continue"
                    enabled: root.viewModel.isTermsAccepted
                             && root.viewModel.acceptTermsCommand.canExecute
                    onClicked: root.viewModel.acceptTermsCommand.execute()
                }
            }
        }
    }
}
