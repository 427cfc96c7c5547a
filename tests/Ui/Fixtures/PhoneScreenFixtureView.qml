import QtQuick

// The phone view of the fixture screen.
Item {
    id: root

    property QtObject viewModel
    readonly property string kind: "phone"

    implicitWidth: 200
    implicitHeight: 100

    Text {
        objectName: "TitleText"
        text: root.viewModel ? root.viewModel.title : ""
    }
}
