import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel
    property int rowClicks: 0

    // The grid row under the badge.
    MouseArea {
        anchors.fill: parent
        onClicked: root.rowClicks += 1
    }

    SavingIndicator {
        objectName: "savingIndicator"
        anchors.fill: parent
        isSaving: root.viewModel ? root.viewModel.isSaving : false
    }
}
