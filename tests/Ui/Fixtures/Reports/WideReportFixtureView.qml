import QtQuick

// The wide view of a fixture report.
Item {
    property QtObject viewModel
    readonly property string kind: "wide"
}
