pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The content of the sidebar's "Open Journal..." flyout: the remembered journals (each with its
// two-step removal), opening a journal file, cloning from a remote, and the demo.
ColumnLayout {
    id: menu

    required property MainViewModel viewModel
    readonly property JournalUiService journals: menu.viewModel.journals

    // A journal or command was chosen: the flyout holding the menu closes.
    signal chosen()

    width: 280
    spacing: 4

    Label {
        objectName: "RecentJournalsHeading"
        Layout.bottomMargin: 8 - menu.spacing
        visible: menu.journals.hasStoredJournals
        text: "Recent Journals"
        font.weight: Font.DemiBold
        color: Theme.contentPrimary
    }

    Repeater {
        model: menu.journals.storedJournals

        delegate: RowLayout {
            id: row

            required property StoredJournalInfo item

            Layout.fillWidth: true
            spacing: 0

            Button {
                id: openButton
                objectName: "RecentJournal"

                Layout.fillWidth: true
                leftPadding: 8
                rightPadding: 8
                topPadding: 6
                bottomPadding: 6
                flat: true
                text: row.item.displayName
                enabled: row.item.exists && menu.journals.openStoredJournalCommand.canExecute
                onClicked: {
                    menu.chosen()
                    menu.journals.openStoredJournalCommand.execute(row.item)
                }
                ToolTip.visible: openButton.hovered
                ToolTip.text: row.item.displayName
                ToolTip.delay: 500

                background: Rectangle {
                    implicitHeight: Theme.buttonMinHeight
                    radius: 4
                    color: openButton.down ? Theme.overlayMedium
                                           : openButton.hovered ? Theme.overlayLight
                                                                : "transparent"
                }
                contentItem: Label {
                    text: openButton.text
                    elide: Text.ElideMiddle
                    color: Theme.contentPrimary
                    // A journal whose file is gone is drawn faded (and cannot be opened).
                    opacity: row.item.exists ? 1.0 : 0.5
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Button {
                id: removeButton
                objectName: "RemoveRecentJournal"

                padding: 6
                flat: true
                enabled: menu.journals.removeRecentJournalCommand.canExecute
                onClicked: menu.journals.removeRecentJournalCommand.execute(row.item)
                ToolTip.visible: removeButton.hovered
                ToolTip.text: "Remove from list"
                ToolTip.delay: 500

                background: Rectangle {
                    radius: 4
                    color: removeButton.down ? Theme.overlayMedium
                                             : removeButton.hovered ? Theme.overlayLight
                                                                    : "transparent"
                }
                contentItem: Text {
                    objectName: "RemoveRecentJournalIcon"
                    text: MaterialIcons.glyph("Delete")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: 16
                    width: 16
                    height: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // Armed: the next click removes the journal from the list.
                    color: row.item.isPendingDelete ? Theme.destructive : Theme.contentSecondary
                }
            }
        }
    }

    FlyoutSeparator {
        visible: menu.journals.hasStoredJournals
        spacing: 8
    }

    MenuEntry {
        objectName: "OpenJournalFileButton"
        onClicked: menu.chosen()
        text: "Open journal file..."
        command: menu.journals.pickJournalFileCommand
    }
    MenuEntry {
        objectName: "CloneFromRemoteButton"
        onClicked: menu.chosen()
        text: "Clone from Remote..."
        command: menu.viewModel.navigateToCloneCommand
    }
    FlyoutSeparator {}
    MenuEntry {
        objectName: "LoadDemoButton"
        onClicked: menu.chosen()
        text: "Load Demo"
        command: menu.journals.loadDemoCommand
    }
}
