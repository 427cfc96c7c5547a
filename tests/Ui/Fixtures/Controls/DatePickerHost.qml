import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    width: 400
    height: 400

    DatePicker {
        objectName: "picker"
        x: 20
        y: 20
        width: 200
        dateText: "2024-03-10"
    }
}
