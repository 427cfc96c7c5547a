import QtQuick
import QtQuick.Controls
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    Rectangle {
        objectName: "surface"
        width: 10
        height: 10
        color: Theme.surfaceBg
    }

    Text {
        objectName: "positive"
        color: Theme.brush("Positive").color
    }

    ViewHeader {
        y: 20
        width: 200
        height: 40

        Button {
            objectName: "headerButton"
            text: "In the header"
        }
    }

    Button {
        objectName: "bodyButton"
        y: 80
        text: "In the body"
    }

    ComboBox {
        objectName: "bodyChoice"
        y: 120
        width: 160
        model: ["USD", "EUR", "GBP"]
        currentIndex: 1
    }
}
