import QtQuick

// A wide view of a fixture screen: shows its title.
Item {
    id: root

    property QtObject viewModel
    readonly property string kind: "wide"

    implicitWidth: 300
    implicitHeight: 120

    Text {
        objectName: "TitleText"
        text: root.viewModel ? root.viewModel.title : ""
    }
}
