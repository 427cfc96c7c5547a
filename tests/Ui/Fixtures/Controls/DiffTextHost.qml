import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    Text {
        objectName: "diffText"
        DiffTextHelper.lines: root.viewModel ? root.viewModel.lines : null
        DiffTextHelper.additionBrush: Theme.brush("Positive")
        DiffTextHelper.removalBrush: Theme.brush("Destructive")
        DiffTextHelper.headerBrush: Theme.brush("AccentPrimary")
        DiffTextHelper.contextBrush: Theme.brush("ContentSecondary")
    }
}
