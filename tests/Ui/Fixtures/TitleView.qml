import QtQuick

Item {
    id: root

    property QtObject viewModel
    property alias shownTitle: label.text

    Text {
        id: label
        text: root.viewModel ? root.viewModel.title : ""
    }
}
