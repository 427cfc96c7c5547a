import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The History section in the wide layouts: restore, undo and redo in the header, the commits in a
// grid (When, Change, By, ID) above a splitter and the selected commit's diff below. Showing a
// row near the end of the list asks the screen for the next page.
Item {
    id: root
    objectName: "HistoryView"

    required property HistoryViewModel viewModel

    DataGridSortModel {
        id: sortedCommits
        objectName: "SortedCommits"

        sourceModel: root.viewModel.commits
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: 70

            RowLayout {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Button {
                    objectName: "RestoreButton"
                    opacity: enabled ? 1 : 0.5
                    text: root.viewModel.restoreButtonText
                    enabled: root.viewModel.canRestore
                    // Armed: the next press restores.
                    palette.button: root.viewModel.isRestoreArmed ? Theme.destructive
                                                                   : parent.palette.button
                    palette.buttonText: root.viewModel.isRestoreArmed ? Theme.contentOnColor
                                                                       : parent.palette.buttonText
                    onClicked: root.viewModel.restoreCommand.execute()
                }
                Button {
                    objectName: "UndoButton"
                    opacity: enabled ? 1 : 0.5
                    text: "Undo"
                    enabled: root.viewModel.canUndo && root.viewModel.undoCommand.canExecute
                    onClicked: root.viewModel.undoCommand.execute()
                }
                Button {
                    objectName: "RedoButton"
                    opacity: enabled ? 1 : 0.5
                    text: "Redo"
                    enabled: root.viewModel.canRedo && root.viewModel.redoCommand.canExecute
                    onClicked: root.viewModel.redoCommand.execute()
                }
            }
        }

        Rectangle {
            objectName: "ErrorStrip"
            Layout.fillWidth: true
            implicitHeight: errorText.implicitHeight + 16
            visible: root.viewModel.errorMessage.length > 0
            color: Theme.destructive

            Text {
                id: errorText
                objectName: "ErrorText"
                anchors.fill: parent
                anchors.margins: 8
                text: root.viewModel.errorMessage
                color: Theme.contentOnColor
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            HistoryEmptyState {
                anchors.centerIn: parent
                visible: !root.viewModel.isRepositoryInitialized
            }

            SplitView {
                id: split
                objectName: "HistorySplit"

                anchors.fill: parent
                orientation: Qt.Vertical
                visible: root.viewModel.isRepositoryInitialized

                handle: Rectangle {
                    implicitHeight: 4
                    color: Theme.borderSubtle
                }

                DataGrid {
                    id: commitGrid
                    objectName: "CommitGrid"

                    SplitView.preferredHeight: split.height * 2 / 3
                    SplitView.minimumHeight: 80
                    model: sortedCommits
                    sortModel: sortedCommits
                    focus: true
                    columns: [
                        DataGridColumn {
                            header: "When"
                            width: 150
                            readOnly: true
                            sortPath: "timestamp"
                            display: Component { HistoryCellText { text: cell?.row?.timestampDisplay ?? "" } }
                        },
                        DataGridColumn {
                            header: "Change"
                            star: true
                            minWidth: 120
                            readOnly: true
                            sortPath: "message"
                            display: Component { HistoryCellText { text: cell?.row?.message ?? "" } }
                        },
                        DataGridColumn {
                            header: "By"
                            width: 100
                            readOnly: true
                            sortPath: "author"
                            display: Component { HistoryCellText { text: cell?.row?.author ?? "" } }
                        },
                        DataGridColumn {
                            header: "ID"
                            width: 100
                            readOnly: true
                            sortPath: "shortSha"
                            display: Component {
                                HistoryCellText {
                                    text: cell?.row?.shortSha ?? ""
                                    font.family: Theme.firstInstalledFamily(
                                        ["Cascadia Code", "Consolas", "Menlo", "monospace"])
                                }
                            }
                        }
                    ]

                    // One commit at a time, whatever the modifiers.
                    onPreviewCellPressed: (press) => {
                        commitGrid.controller.select(press.row)
                        press.accepted = true
                    }
                    onNearEnd: (percent) => {
                        if (root.viewModel.canLoadMore)
                            root.viewModel.scrollPercent = percent
                    }
                }

                DiffPanel {
                    objectName: "DiffPanel"
                    SplitView.fillHeight: true
                    SplitView.minimumHeight: 60
                    viewModel: root.viewModel
                }
            }

            // The grid's current row is the screen's selection, both ways.
            Connections {
                target: commitGrid.controller

                function onCurrentChanged() {
                    const item = commitGrid.controller.currentItem
                    if (root.viewModel.selectedCommit !== item)
                        root.viewModel.selectedCommit = item
                }
            }
            Connections {
                target: root.viewModel

                function onSelectedCommitChanged() {
                    const item = root.viewModel.selectedCommit
                    if (commitGrid.controller.currentItem === item)
                        return
                    if (item === null)
                        commitGrid.controller.clearSelection()
                    else
                        commitGrid.controller.select(commitGrid.controller.rowOf(item))
                }
            }

            ProgressBar {
                objectName: "LoadingBar"
                anchors.top: parent.top
                width: parent.width
                indeterminate: true
                visible: root.viewModel.isLoading
            }
        }
    }
}
