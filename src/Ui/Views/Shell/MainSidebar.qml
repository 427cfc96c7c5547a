import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The main view's sidebar: the header with the sidebar button and the logo, the eight sections,
// and the "Open Journal...", "New Journal..." and "Import..." menus (shown while it is open).
// Drawn in the theme's header variant.
ViewHeader {
    id: sidebar

    required property MainViewModel viewModel
    readonly property bool expanded: sidebar.viewModel.isSidebarOpen

    color: Theme.sidebarBg
    clip: true

    // The import menu, from its key (the sidebar opens first when collapsed).
    function openImportMenu() {
        if (!sidebar.viewModel.canImport)
            return;
        if (!sidebar.expanded)
            sidebar.viewModel.isSidebarOpen = true;
        importMenu.open();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            color: Theme.headerBg

            RowLayout {
                anchors.verticalCenter: parent.verticalCenter
                x: 6
                spacing: 0

                ToolButton {
                    id: sidebarButton
                    objectName: "SidebarButton"

                    padding: 8
                    onClicked: sidebar.viewModel.toggleSidebarCommand.execute()
                    contentItem: Label {
                        text: MaterialIcons.glyph("Menu")
                        font.family: MaterialIcons.fontFamily
                        font.pixelSize: 24
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 4
                        color: sidebarButton.down ? Theme.overlayMedium
                                                  : sidebarButton.hovered ? Theme.overlayLight
                                                                          : "transparent"

                        FocusRing {
                            objectName: "FocusRing"
                            shown: sidebarButton.visualFocus
                        }
                    }
                }
                AppLogo {
                    Layout.leftMargin: 4
                    Layout.rightMargin: 4
                    size: 36
                }
            }
        }

        Flickable {
            id: flick

            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: entries.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: entries

                y: 8
                width: flick.width
                spacing: 4

                MainNavigationEntry {
                    objectName: "PlanEntry"
                    label: "Plan"
                    expanded: sidebar.expanded
                    glyph: "CalendarMonth"
                    command: sidebar.viewModel.navigateToPlanCommand
                    active: sidebar.viewModel.isPlanActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "RecordsEntry"
                    label: "Records"
                    expanded: sidebar.expanded
                    glyph: "FormatListBulleted"
                    command: sidebar.viewModel.navigateToRecordsCommand
                    active: sidebar.viewModel.isRecordsActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "AccountsEntry"
                    label: "Accounts"
                    expanded: sidebar.expanded
                    glyph: "Bank"
                    command: sidebar.viewModel.navigateToAccountsCommand
                    active: sidebar.viewModel.isAccountsActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "ReflectEntry"
                    label: "Reflect"
                    expanded: sidebar.expanded
                    glyph: "ChartLine"
                    command: sidebar.viewModel.navigateToReportsCommand
                    active: sidebar.viewModel.isReflectActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "RulesEntry"
                    label: "Rules"
                    expanded: sidebar.expanded
                    glyph: "Gavel"
                    command: sidebar.viewModel.navigateToRulesCommand
                    active: sidebar.viewModel.isRulesActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "SyncEntry"
                    label: "Sync"
                    expanded: sidebar.expanded
                    glyph: "CloudSync"
                    command: sidebar.viewModel.navigateToSyncCommand
                    active: sidebar.viewModel.isSyncActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "HistoryEntry"
                    label: "History"
                    expanded: sidebar.expanded
                    glyph: "History"
                    command: sidebar.viewModel.navigateToHistoryCommand
                    active: sidebar.viewModel.isHistoryActive
                    enabled: sidebar.viewModel.isJournalLoaded
                }
                MainNavigationEntry {
                    objectName: "SettingsEntry"
                    label: "Settings"
                    expanded: sidebar.expanded
                    glyph: "Cog"
                    command: sidebar.viewModel.navigateToSettingsCommand
                    active: sidebar.viewModel.isSettingsActive
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    implicitHeight: 1
                    visible: sidebar.expanded
                    color: Theme.borderSubtle
                }

                // The journal menus open to the right of their entry, top edges aligned.
                MainNavigationEntry {
                    id: openJournalEntry
                    objectName: "OpenJournalButton"

                    label: "Open Journal..."
                    glyph: "FolderOpen"
                    visible: sidebar.expanded
                    leftPadding: 8
                    rightPadding: 8
                    opensMenu: true
                    onClicked: openJournalMenu.open()

                    Flyout {
                        id: openJournalMenu
                        objectName: "OpenJournalFlyout"

                        closeWhen: sidebar.viewModel.modals.hasModals

                        x: openJournalEntry.width
                        y: 0
                        contentWidth: 280
                        // The list is refreshed on every opening (the menu shows the current
                        // list until the refresh ends); an armed removal is forgotten on closing.
                        onAboutToShow: sidebar.viewModel.journals.refreshStoredJournals()
                        onClosed: sidebar.viewModel.journals.resetPendingDeletes()

                        OpenJournalMenu {
                            viewModel: sidebar.viewModel
                            onChosen: openJournalMenu.close()
                        }
                    }
                }
                MainNavigationEntry {
                    id: newJournalEntry
                    objectName: "NewJournalButton"

                    label: "New Journal..."
                    glyph: "Plus"
                    visible: sidebar.expanded
                    leftPadding: 8
                    rightPadding: 8
                    opensMenu: true
                    onClicked: newJournalMenu.open()

                    Flyout {
                        id: newJournalMenu
                        objectName: "NewJournalFlyout"

                        closeWhen: sidebar.viewModel.modals.hasModals

                        x: newJournalEntry.width
                        y: 0

                        NewJournalMenu {
                            viewModel: sidebar.viewModel
                            onChosen: newJournalMenu.close()
                        }
                    }
                }
                DisabledToolTipArea {
                    Layout.fillWidth: true
                    visible: sidebar.expanded
                    toolTip: sidebar.viewModel.canImportTooltip
                    target: importEntry

                    MainNavigationEntry {
                        id: importEntry
                        objectName: "ImportButton"

                        width: parent.width
                        label: "Import..."
                        glyph: "Import"
                        leftPadding: 8
                        rightPadding: 8
                        opensMenu: true
                        enabled: sidebar.viewModel.canImport
                        onClicked: importMenu.open()

                        Flyout {
                            id: importMenu
                            objectName: "ImportFlyout"

                            closeWhen: sidebar.viewModel.modals.hasModals

                            x: importEntry.width
                            y: 0

                            ImportMenuHost {
                                viewModel: sidebar.viewModel
                                onChosen: importMenu.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
