import QtQuick

Item {
    id: root

    property QtObject viewModel

    Text {
        text: root.viewModel.detailed ? root.viewModel.details : root.viewModel.title
    }
}
