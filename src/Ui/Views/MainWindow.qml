import QtQuick
import QtQuick.Controls
import Quintavel.Ui

ApplicationWindow {
    id: window

    property MainViewModel viewModel: null

    width: 1200
    height: 768
    visible: true
    title: window.viewModel ? window.viewModel.title : "Quintavel"

    MainViewLoader {
        objectName: "mainView"
        anchors.fill: parent
        viewModel: window.viewModel
    }
}
