import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The main view. For now a welcome placeholder; the shell's sections replace it.
Pane {
    id: root

    property QtObject viewModel: null
    // The modal stack of the main view model (its `modals`), or null.
    readonly property IModalService modals: root.viewModel && root.viewModel.modals
                                       ? root.viewModel.modals : null

    padding: 0

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: MaterialIcons.glyph("Wallet")
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 96
            color: root.palette.highlight
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Quintavel"
            font.pixelSize: 24
            font.weight: Font.DemiBold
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
}
