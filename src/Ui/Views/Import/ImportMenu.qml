pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The import menu of an open journal (the content of the "Import..." flyouts): the sources to
// import transactions from. Each entry runs its command; the entries whose command the import
// service does not have yet stay disabled and say so when the pointer rests on them.
ColumnLayout {
    id: menu

    required property MainViewModel viewModel

    // An entry was chosen: the flyout holding the menu closes, so it does not stay over the
    // screen the entry opened.
    signal chosen()

    // The import service's command of that name, or null.
    function importCommand(name) {
        const service = menu.viewModel.importService;
        if (service === null)
            return null;
        const command = service[name];
        return command === undefined ? null : command;
    }

    component Entry: Button {
        id: entry

        property Command command: null
        property string iconSource: ""
        property string toolTip: ""

        Layout.fillWidth: true
        leftPadding: 6
        rightPadding: 6
        topPadding: 4
        bottomPadding: 4
        flat: true
        enabled: entry.command !== null && entry.command.canExecute
        onClicked: {
            menu.chosen();
            if (entry.command !== null)
                entry.command.execute();
        }
        ToolTip.visible: entry.toolTip.length > 0 && entry.hovered
        ToolTip.text: entry.toolTip
        ToolTip.delay: 500

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: entry.down ? Theme.overlayMedium
                              : entry.hovered && entry.enabled ? Theme.overlayLight : "transparent"
        }
        contentItem: RowLayout {
            spacing: 6

            Item {
                implicitWidth: 16
                implicitHeight: 16

                Image {
                    anchors.fill: parent
                    visible: entry.iconSource.length > 0
                    source: entry.iconSource
                    sourceSize.width: 32
                    sourceSize.height: 32
                    smooth: true
                    mipmap: true
                    opacity: entry.enabled ? 1.0 : 0.5
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: entry.text
                elide: Text.ElideRight
                color: Theme.contentPrimary
                opacity: entry.enabled ? 1.0 : 0.5
            }
        }
    }

    // An entry whose command comes with a later version: disabled, with a tooltip saying so.
    component LaterEntry: DisabledToolTipArea {
        id: area

        property alias text: laterButton.text
        property alias iconSource: laterButton.iconSource
        property alias command: laterButton.command
        property string enabledToolTip: ""

        Layout.fillWidth: true
        target: laterButton
        toolTip: laterButton.command === null ? "Not available in this version yet" : ""

        Entry {
            id: laterButton

            width: area.width
            toolTip: area.enabledToolTip
        }
    }

    spacing: 2

    Entry {
        objectName: "ImportFromHarrowmint"
        visible: menu.viewModel.isDesktop
        text: "From Harrowmint..."
        iconSource: "qrc:/quintavel/icons/harrowmint.png"
        command: menu.viewModel.navigateToHarrowmintCommand
    }
    LaterEntry {
        objectName: "ImportFromSimpleFin"
        text: "From SimpleFIN..."
        iconSource: "qrc:/quintavel/icons/simplefin.png"
        command: menu.importCommand("navigateToSimpleFinCommand")
    }
    Entry {
        objectName: "ImportFromBankFile"
        text: "From CSV/OFX..."
        command: menu.importCommand("navigateToImportCommand")
    }
    LaterEntry {
        objectName: "ImportFromHledger"
        text: "From hledger..."
        iconSource: "qrc:/quintavel/icons/hledger.png"
        enabledToolTip: "Import transactions from an hledger journal file"
        command: menu.importCommand("navigateToHledgerImportCommand")
    }
    FlyoutSeparator {}
    LaterEntry {
        objectName: "ImportFromYnabExport"
        text: "From nYNAB export..."
        iconSource: "qrc:/quintavel/icons/nynab.png"
        enabledToolTip: "Add new transactions from a YNAB export file to this journal"
        command: menu.importCommand("incrementalImportFromYnabCommand")
    }
    LaterEntry {
        objectName: "ImportFromYnabApi"
        text: "From nYNAB API..."
        iconSource: "qrc:/quintavel/icons/nynab.png"
        enabledToolTip: "Add new transactions from the YNAB API to this journal"
        command: menu.importCommand("incrementalImportFromYnabApiCommand")
    }
    LaterEntry {
        objectName: "ImportFromYnab4"
        text: "From YNAB 4..."
        iconSource: "qrc:/quintavel/icons/ynab4.png"
        enabledToolTip: "Add new transactions from YNAB 4 to this journal"
        command: menu.importCommand("incrementalImportFromYnab4Command")
    }
}
