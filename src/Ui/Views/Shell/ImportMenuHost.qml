import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The content of the "Import..." flyouts: the import menu view over the main view model, once the
// program has one.
Item {
    id: host

    required property MainViewModel viewModel
    readonly property string menuUrl: ViewLocator.typeUrl("ImportMenu")

    // An entry of the menu was chosen.
    signal chosen()

    implicitWidth: host.menuUrl.length > 0 ? loader.implicitWidth : none.implicitWidth
    implicitHeight: host.menuUrl.length > 0 ? loader.implicitHeight : none.implicitHeight

    Loader {
        id: loader

        active: host.menuUrl.length > 0
        Component.onCompleted: {
            if (host.menuUrl.length > 0)
                loader.setSource(host.menuUrl, { "viewModel": host.viewModel });
        }
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true

        function onChosen() {
            host.chosen();
        }
    }

    Label {
        id: none

        visible: host.menuUrl.length === 0
        padding: 8
        text: "No imports available"
        color: Theme.contentSecondary
    }
}
