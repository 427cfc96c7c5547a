pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The frame of everything the user sees, from top to bottom and back to front: the error strip;
// the shell (the collapsible sidebar with the sections and the journal menus beside the content
// area, and the phone's tab bar below); the modal layer with the top dialog over the blurred
// shell; the terms overlay in front of everything. The layout mode follows the width.
Pane {
    id: root

    required property MainViewModel viewModel
    readonly property IModalService modals: root.viewModel.modals
    readonly property JournalUiService journals: root.viewModel.journals

    // The width the layout was last worked out for; a change of a pixel or less is ignored.
    property real actedOnWidth: 0
    // How the sidebar is laid out (a LayoutMode number), set at once from the width; the view
    // model follows a turn of the event loop later.
    property int splitMode: 2
    property int pendingMode: 2
    property bool modeUpdatePosted: false
    readonly property real compactPaneLength: root.splitMode === 0 ? 0 : 48
    readonly property real openPaneLength: root.splitMode === 0 ? 0 : 200
    readonly property BoolToBlurEffectConverter modalBlur: BoolToBlurEffectConverter {
        radius: 10
    }
    readonly property real paneWidth: root.viewModel.isSidebarOpen ? root.openPaneLength
                                                                   : root.compactPaneLength

    padding: 0
    background: Rectangle { color: Theme.surfaceBg }

    function updateLayoutMode() {
        const width = root.width;
        if (Math.abs(width - root.actedOnWidth) <= 1)
            return;
        root.actedOnWidth = width;
        const mode = root.viewModel.layoutModeForWidth(width);
        root.updateSplitViewMode(mode);
        root.pendingMode = mode;
        if (root.modeUpdatePosted || mode === root.viewModel.layoutMode)
            return;
        // Never inside the layout pass: one update is outstanding at a time and carries the
        // mode of the last width.
        root.modeUpdatePosted = true;
        Qt.callLater(root.applyPendingMode); // qmllint disable type
    }
    function applyPendingMode() {
        root.modeUpdatePosted = false;
        root.viewModel.layoutMode = root.pendingMode;
    }
    function updateSplitViewMode(mode) {
        root.splitMode = mode;
        // The phone has no sidebar; widening again leaves it closed until the user opens it.
        if (mode === 0)
            root.viewModel.isSidebarOpen = false;
    }

    onWidthChanged: root.updateLayoutMode()
    Component.onCompleted: root.updateLayoutMode()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBar {
            id: errorStrip
            objectName: "ErrorStrip"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
            actionText: root.viewModel.isHistoryRefusingEdits ? "Go on without history" : ""
            actionCommand: root.viewModel.goOnWithoutHistoryCommand
        }

        BlurredArea {
            objectName: "ShellContainer"
            Layout.fillWidth: true
            Layout.fillHeight: true
            effect: root.modalBlur.convert(root.modals !== null && root.modals.hasModals)

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Item {
                    id: splitView
                    objectName: "MainSplitView"

                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    MainSidebar {
                        id: sidebar
                        objectName: "Sidebar"

                        width: root.paneWidth
                        height: splitView.height
                        visible: root.paneWidth > 0
                        // First in the Tab chain (reading order), drawn over the content.
                        z: 2
                        viewModel: root.viewModel
                    }

                    // The content area: beside the pane on a desktop, beside its icon strip on a
                    // tablet (the open pane lies over it), the whole width on a phone.
                    Rectangle {
                        objectName: "ContentArea"

                        x: root.splitMode === 2 ? root.paneWidth : root.compactPaneLength
                        width: splitView.width - x
                        height: splitView.height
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
                            width: Math.min(parent.width - 32, 480)
                            visible: root.viewModel.showWelcome
                            spacing: 12

                            AppLogo {
                                Layout.alignment: Qt.AlignHCenter
                                size: Math.min(240, root.height / 3)
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "Welcome to Quintavel"
                                font.pixelSize: 24
                                font.weight: Font.DemiBold
                                color: Theme.contentPrimary
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: "Open or create a journal to get started."
                                opacity: 0.6
                                color: Theme.contentPrimary
                            }
                        }
                    }

                    // On a tablet the open pane covers the content; a click beside it closes it.
                    MouseArea {
                        objectName: "PaneDismissArea"
                        z: 1

                        anchors.fill: parent
                        anchors.leftMargin: root.paneWidth
                        visible: root.splitMode === 1 && root.viewModel.isSidebarOpen
                        onClicked: root.viewModel.isSidebarOpen = false
                    }

                }

                PhoneTabBar {
                    id: tabBar
                    objectName: "BottomTabBar"
                    Layout.fillWidth: true
                    visible: root.viewModel.isPhoneLayout
                    viewModel: root.viewModel
                }
            }
        }
    }

    // The modal layer: the top dialog, centred in the middle 18 of 20 columns, over a dimmed
    // shell (and error strip) that takes no clicks while a dialog is open.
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
                    Qt.callLater(modalHost.forceActiveFocus); // qmllint disable type
            }
        }
    }

    TermsOverlay {
        objectName: "TermsOverlay"

        anchors.fill: parent
        // The error strip stays in sight above it (a link that could not be opened says so).
        anchors.topMargin: errorStrip.visible ? errorStrip.height : 0
        z: 100
        viewModel: root.viewModel
    }

    // The usual keys, from every section; not while a dialog or the terms are shown.
    readonly property bool shellKeysEnabled: !(root.modals !== null && root.modals.hasModals)
                                             && !root.viewModel.showTermsAcceptance
    readonly property var sectionCommands: [
        root.viewModel.navigateToPlanCommand, root.viewModel.navigateToRecordsCommand,
        root.viewModel.navigateToAccountsCommand, root.viewModel.navigateToReportsCommand,
        root.viewModel.navigateToRulesCommand, root.viewModel.navigateToSyncCommand,
        root.viewModel.navigateToHistoryCommand, root.viewModel.navigateToSettingsCommand
    ]

    function runIfAllowed(command) {
        if (command !== null && command.canExecute)
            command.execute();
    }
    function openImportMenu() {
        if (root.viewModel.isPhoneLayout)
            tabBar.openImportMenu();
        else
            sidebar.openImportMenu();
    }
    // The register, with the keyboard in its search box (once its view is there).
    function searchRegister() {
        if (!root.viewModel.isRecordsActive)
            root.runIfAllowed(root.viewModel.navigateToRecordsCommand);
        if (root.viewModel.isRecordsActive)
            Qt.callLater(root.focusSearchBox); // qmllint disable type
    }
    function focusSearchBox() {
        const box = root.findNamed(contentHost, "SearchBox");
        if (box !== null) {
            box.forceActiveFocus(Qt.ShortcutFocusReason);
            if (box.selectAll)
                box.selectAll();
        }
    }
    function findNamed(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (child.objectName === name && child.visible)
                return child;
            const found = root.findNamed(child, name);
            if (found !== null)
                return found;
        }
        return null;
    }

    Shortcut {
        objectName: "OpenJournalShortcut"
        sequence: "Ctrl+O"
        enabled: root.shellKeysEnabled
        onActivated: root.runIfAllowed(root.journals.pickJournalFileCommand)
    }
    Shortcut {
        objectName: "ImportShortcut"
        sequence: "Ctrl+I"
        enabled: root.shellKeysEnabled
        onActivated: root.openImportMenu()
    }
    Shortcut {
        objectName: "SearchShortcut"
        sequence: "Ctrl+F"
        enabled: root.shellKeysEnabled
        onActivated: root.searchRegister()
    }
    // Control+1 to Control+8 open the sections in the sidebar's order; Control+9 the last.
    Repeater {
        model: 9

        Item {
            id: slot

            required property int index

            Shortcut {
                sequence: "Ctrl+" + (slot.index + 1)
                enabled: root.shellKeysEnabled
                onActivated: root.runIfAllowed(
                    root.sectionCommands[Math.min(slot.index, root.sectionCommands.length - 1)])
            }
        }
    }

    // Escape cancels the top dialog only; Control (or Command) with Z or Y undoes or redoes the
    // last journal change, except in a text box, which keeps its own undo.
    GlobalKeys {
        window: root.Window.window
        modals: root.modals
        onUndoRequested: root.viewModel.undo()
        onRedoRequested: root.viewModel.redo()
    }
}
