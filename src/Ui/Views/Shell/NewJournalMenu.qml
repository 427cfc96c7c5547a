import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The content of the "New Journal..." flyouts (the sidebar's and the phone's): an empty journal,
// or a journal made from imported data. The import entries run the import service's commands and
// stay disabled while the program has no import service.
ColumnLayout {
    id: menu

    required property MainViewModel viewModel

    // The import service's command of that name, or null.
    function importCommand(name) {
        const service = menu.viewModel.importService;
        if (service === null)
            return null;
        const command = service[name];
        return command === undefined ? null : command;
    }

    // An entry was chosen: the flyout holding the menu closes.
    signal chosen()

    spacing: 2

    // Where journals live in one place of the platform's, the new journal is named here.
    RowLayout {
        Layout.fillWidth: true
        visible: menu.viewModel.journals.promptsForJournalName
        spacing: 6

        TextField {
            Layout.fillWidth: true
            placeholderText: "Journal Name"
            text: menu.viewModel.journals.newJournalName
            onTextEdited: menu.viewModel.journals.newJournalName = text
        }
        Button {
            text: "Create"
            enabled: menu.viewModel.journals.newJournalCommand.canExecute
            onClicked: {
                menu.chosen()
                menu.viewModel.journals.newJournalCommand.execute()
            }
        }
    }
    MenuEntry {
        onClicked: menu.chosen()
        objectName: "NewJournalFromScratchButton"
        text: "From Scratch..."
        iconSpace: true
        toolTip: "Create an empty journal"
        command: menu.viewModel.journals.newJournalCommand
    }
    FlyoutSeparator {}
    MenuEntry {
        onClicked: menu.chosen()
        text: "From SimpleFIN..."
        glyph: "BankTransfer"
        toolTip: "Create a new journal from SimpleFIN bank data"
        command: menu.importCommand("newJournalFromSimpleFinCommand")
    }
    MenuEntry {
        onClicked: menu.chosen()
        text: "From CSV/OFX..."
        iconSpace: true
        toolTip: "Create a new journal from a CSV, OFX, or QFX file"
        command: menu.importCommand("newJournalFromFileCommand")
    }
    MenuEntry {
        onClicked: menu.chosen()
        text: "From hledger..."
        glyph: "AlphaHBoxOutline"
        toolTip: "Create a new journal from an hledger journal file"
        command: menu.importCommand("newJournalFromHledgerCommand")
    }
    FlyoutSeparator {}
    MenuEntry {
        onClicked: menu.chosen()
        text: "From nYNAB export..."
        glyph: "AlphaYBox"
        toolTip: "Create a new journal from a YNAB export file"
        command: menu.importCommand("importFromYnabCommand")
    }
    MenuEntry {
        onClicked: menu.chosen()
        text: "From nYNAB API..."
        glyph: "AlphaYBox"
        toolTip: "Create a new journal from the YNAB API"
        command: menu.importCommand("importFromYnabApiCommand")
    }
    MenuEntry {
        onClicked: menu.chosen()
        text: "From YNAB 4..."
        glyph: "Numeric4Box"
        toolTip: "Create a new journal from a YNAB 4 budget"
        command: menu.importCommand("importFromYnab4Command")
    }
}
