import QtQuick

Item {
    property QtObject viewModel

    NoSuchControl {
    }
}
