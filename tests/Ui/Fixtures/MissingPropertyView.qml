import QtQuick

Item {
    id: root

    property QtObject viewModel

    Text {
        text: root.viewModel.subtitle
    }
}
