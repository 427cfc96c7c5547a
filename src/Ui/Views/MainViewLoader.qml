import QtQuick
import Quintavel.Ui

// The window's content: the main view, made once the window has its view model. The view reads
// the view model from its loader (its parent), as a component a loader makes cannot reach the
// ids of the file around it.
Loader {
    id: slot

    property MainViewModel viewModel: null

    active: slot.viewModel !== null
    sourceComponent: MainView {
        id: view

        viewModel: (view.parent as MainViewLoader)?.viewModel ?? null
    }
}
