import QtQuick
import QtQuick.Controls
import Quintavel.Ui

ApplicationWindow {
    id: window

    property QtObject viewModel: null

    width: 1200
    height: 768
    visible: true
    title: "Quintavel"

    MainView {
        objectName: "mainView"
        anchors.fill: parent
        viewModel: window.viewModel
    }
}
