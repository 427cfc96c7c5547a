import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The phone layout's bottom bar: four sections and "More", whose menu holds the other sections,
// the journal commands, the new-journal entries and the imports.
ViewHeader {
    id: bar

    // The import menu, from its key: the More menu with its import menu open.
    function openImportMenu() {
        if (!bar.viewModel.canImport)
            return;
        moreMenu.open();
        importMenu.open();
    }

    required property MainViewModel viewModel
    readonly property JournalUiService journals: bar.viewModel.journals

    color: Theme.sidebarBg
    implicitHeight: tabs.implicitHeight + 1

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.borderSubtle
    }

    RowLayout {
        id: tabs

        y: 1
        width: parent.width
        spacing: 0

        PhoneTab {
            objectName: "PlanTab"
            text: "Plan"
            glyph: "CalendarMonth"
            active: bar.viewModel.isPlanActive
            enabled: bar.viewModel.isJournalLoaded
            onClicked: bar.viewModel.navigateToPlanCommand.execute()
        }
        PhoneTab {
            objectName: "RecordsTab"
            text: "Records"
            glyph: "FormatListBulleted"
            active: bar.viewModel.isRecordsActive
            enabled: bar.viewModel.isJournalLoaded
            onClicked: bar.viewModel.navigateToRecordsCommand.execute()
        }
        PhoneTab {
            objectName: "AccountsTab"
            text: "Accounts"
            glyph: "Bank"
            active: bar.viewModel.isAccountsActive
            enabled: bar.viewModel.isJournalLoaded
            onClicked: bar.viewModel.navigateToAccountsCommand.execute()
        }
        PhoneTab {
            objectName: "ReflectTab"
            text: "Reflect"
            glyph: "ChartLine"
            active: bar.viewModel.isReflectActive
            enabled: bar.viewModel.isJournalLoaded
            onClicked: bar.viewModel.navigateToReportsCommand.execute()
        }
        PhoneTab {
            id: moreTab
            objectName: "MoreTab"

            text: "More"
            glyph: "DotsHorizontal"
            onClicked: moreMenu.open()

            // Above the tab, right edges aligned.
            Flyout {
                id: moreMenu
                objectName: "MoreMenu"
                closeWhen: bar.viewModel.modals.hasModals

                x: moreTab.width - moreMenu.width
                y: -moreMenu.height
                contentWidth: 200

                ColumnLayout {
                    width: 200
                    spacing: 2

                    MenuEntry {
                        objectName: "MoreRulesButton"
                        onClicked: moreMenu.close()
                        text: "Rules"
                        command: bar.viewModel.navigateToRulesCommand
                        enabled: bar.viewModel.isJournalLoaded
                    }
                    MenuEntry {
                        objectName: "MoreSyncButton"
                        onClicked: moreMenu.close()
                        text: "Sync"
                        command: bar.viewModel.navigateToSyncCommand
                        enabled: bar.viewModel.isJournalLoaded
                    }
                    MenuEntry {
                        objectName: "MoreHistoryButton"
                        onClicked: moreMenu.close()
                        text: "History"
                        command: bar.viewModel.navigateToHistoryCommand
                        enabled: bar.viewModel.isJournalLoaded
                    }
                    MenuEntry {
                        objectName: "MoreSettingsButton"
                        onClicked: moreMenu.close()
                        text: "Settings"
                        command: bar.viewModel.navigateToSettingsCommand
                    }
                    FlyoutSeparator {}
                    Label {
                        Layout.leftMargin: 8
                        Layout.topMargin: 4
                        Layout.bottomMargin: 2
                        text: "Open Journal"
                        font.weight: Font.DemiBold
                        font.pixelSize: 12
                        opacity: 0.6
                        color: Theme.contentPrimary
                    }
                    MenuEntry {
                        objectName: "MoreCloneButton"
                        onClicked: moreMenu.close()
                        text: "Clone from Remote..."
                        command: bar.viewModel.navigateToCloneCommand
                    }
                    MenuEntry {
                        objectName: "MorePickFolderButton"
                        onClicked: moreMenu.close()
                        text: "Pick Folder..."
                        command: bar.journals.pickJournalFileCommand
                    }
                    FlyoutSeparator {}
                    MenuEntry {
                        objectName: "MoreLoadDemoButton"
                        onClicked: moreMenu.close()
                        text: "Load Demo"
                        command: bar.journals.loadDemoCommand
                    }
                    FlyoutSeparator {}
                    MenuEntry {
                        id: newJournalEntry
                        objectName: "MoreNewJournalButton"

                        text: "New Journal..."
                        enabled: true
                        onClicked: newJournalMenu.open()

                        Flyout {
                            id: newJournalMenu
                            objectName: "MoreNewJournalMenu"

                            closeWhen: bar.viewModel.modals.hasModals

                            x: 0
                            y: -newJournalMenu.height

                            NewJournalMenu {
                                viewModel: bar.viewModel
                                onChosen: {
                                    newJournalMenu.close()
                                    moreMenu.close()
                                }
                            }
                        }
                    }
                    DisabledToolTipArea {
                        Layout.fillWidth: true
                        toolTip: bar.viewModel.canImportTooltip
                        target: importEntry

                        MenuEntry {
                            id: importEntry
                            objectName: "MoreImportButton"

                            width: parent.width
                            text: "Import..."
                            enabled: bar.viewModel.canImport
                            onClicked: importMenu.open()

                            Flyout {
                                id: importMenu
                                objectName: "MoreImportMenu"

                                closeWhen: bar.viewModel.modals.hasModals

                                x: 0
                                y: -importMenu.height

                                ImportMenuHost {
                                    viewModel: bar.viewModel
                                    onChosen: {
                                        importMenu.close()
                                        moreMenu.close()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
