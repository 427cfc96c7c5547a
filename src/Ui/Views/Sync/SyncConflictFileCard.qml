pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One conflicting file of a sync: its path and count of conflicts, and under "Details" a hunk
// card per conflicting change.
Rectangle {
    id: fileCard
    objectName: "ConflictFileCard"

    required property DetailedConflictFileViewModel viewModel
    property bool compact: false

    readonly property real framePadding: fileCard.compact ? 4 : 8

    implicitHeight: fileColumn.implicitHeight + 2 * fileCard.framePadding
    radius: 6
    color: "transparent"
    border.color: Theme.warning
    border.width: 1

    ColumnLayout {
        id: fileColumn

        x: fileCard.framePadding
        y: fileCard.framePadding
        width: fileCard.width - 2 * fileCard.framePadding
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                Label {
                    objectName: "ConflictFilePath"
                    rightPadding: 8
                    text: fileCard.viewModel.relativePath
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }
                Label {
                    objectName: "ConflictFileCount"
                    topPadding: 2
                    text: fileCard.viewModel.hunkCountLabel
                    font.pixelSize: 12
                    color: Theme.warning
                }
            }
            Button {
                objectName: "DetailsToggle"
                text: "Details"
                checkable: true
                checked: fileCard.viewModel.isExpanded
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                bottomPadding: 4
                font.pixelSize: 12
                onToggled: fileCard.viewModel.isExpanded = checked
            }
        }

        Repeater {
            model: fileCard.viewModel.isExpanded ? fileCard.viewModel.hunks : null

            delegate: ConflictHunkCard {
                required property ConflictHunkViewModel item

                objectName: "ConflictHunk"
                Layout.fillWidth: true
                viewModel: item
                framePadding: fileCard.framePadding
            }
        }
    }
}
