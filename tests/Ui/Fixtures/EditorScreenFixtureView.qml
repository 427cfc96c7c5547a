import QtQuick
import QtQuick.Controls

// A screen with a text box and a plain button, for the keys the main view handles itself.
Column {
    id: root

    property QtObject viewModel

    TextField {
        objectName: "Box"
        width: 200
    }
    Button {
        objectName: "PlainButton"
        text: "Plain"
        focusPolicy: Qt.StrongFocus
    }
}
