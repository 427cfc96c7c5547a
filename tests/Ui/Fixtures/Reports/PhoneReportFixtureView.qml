import QtQuick

// The phone view of a fixture report.
Item {
    property QtObject viewModel
    readonly property string kind: "phone"
}
