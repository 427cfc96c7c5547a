import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    ErrorBar {
        objectName: "errorBar"
        width: root.width
        message: root.viewModel ? root.viewModel.errorMessage : ""
        dismissCommand: root.viewModel ? root.viewModel.dismissErrorCommand : null
    }
}
