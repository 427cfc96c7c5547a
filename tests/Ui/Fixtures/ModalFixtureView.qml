import QtQuick
import QtQuick.Controls

// A dialog's view: its title and a box that takes the keyboard focus.
Pane {
    id: root

    property QtObject viewModel
    readonly property string title: root.viewModel ? root.viewModel.title : ""

    implicitWidth: 400
    implicitHeight: 160

    Column {
        Label {
            objectName: "TitleText"
            text: root.title
        }
        TextField {
            objectName: "NameField"
            focus: true
        }
    }
}
