pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The History section on a phone: restore, undo and redo as icons in a small header, the commits
// as cards, and the selected commit's diff below them. Scrolling the cards near their end asks
// the screen for the next page.
Item {
    id: root
    objectName: "MobileHistoryView"

    required property HistoryViewModel viewModel

    component HeaderIconButton: AbstractButton {
        id: iconButton

        property string iconName: ""
        property color iconColor: Theme.contentOnColor
        property string toolTip: ""

        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
        implicitWidth: 18 + leftPadding + rightPadding
        implicitHeight: Math.max(18 + topPadding + bottomPadding, Theme.buttonMinHeight)
        opacity: iconButton.enabled ? 1 : 0.4
        ToolTip.visible: iconButton.hovered && iconButton.toolTip.length > 0
        ToolTip.text: iconButton.toolTip
        ToolTip.delay: 600

        background: Rectangle {
            radius: 4
            color: iconButton.down ? Theme.overlayMedium
                                   : iconButton.hovered ? Theme.overlayLight : "transparent"
        }
        contentItem: Text {
            text: MaterialIcons.glyph(iconButton.iconName)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 18
            color: iconButton.iconColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: 56

            RowLayout {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                HeaderIconButton {
                    objectName: "RestoreButton"
                    iconName: "Restore"
                    // Armed: the next press restores.
                    iconColor: root.viewModel.isRestoreArmed ? Theme.destructive
                                                              : Theme.contentOnColor
                    toolTip: root.viewModel.restoreButtonText
                    enabled: root.viewModel.canRestore
                    onClicked: root.viewModel.restoreCommand.execute()
                }
                HeaderIconButton {
                    objectName: "UndoButton"
                    iconName: "Undo"
                    toolTip: "Undo"
                    enabled: root.viewModel.canUndo && root.viewModel.undoCommand.canExecute
                    onClicked: root.viewModel.undoCommand.execute()
                }
                HeaderIconButton {
                    objectName: "RedoButton"
                    iconName: "Redo"
                    toolTip: "Redo"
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
            // Two thirds of the room below the header for the cards, the rest for the diff.
            Layout.preferredHeight: Math.max(0, root.height - 56) * 2 / 3

            HistoryEmptyState {
                anchors.centerIn: parent
                visible: !root.viewModel.isRepositoryInitialized
            }

            ListView {
                id: commitList
                objectName: "CommitList"

                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                visible: root.viewModel.isRepositoryInitialized
                clip: true
                model: root.viewModel.commits
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }

                onContentYChanged: {
                    const range = commitList.contentHeight - commitList.height
                    if (!root.viewModel.canLoadMore || range <= 0)
                        return
                    root.viewModel.scrollPercent = (commitList.contentY - commitList.originY)
                                                   / range * 100
                }

                delegate: Item {
                    id: card

                    required property CommitRowViewModel item
                    readonly property bool selected: root.viewModel.selectedCommit === card.item

                    objectName: "CommitCard"
                    width: commitList.width
                    height: frame.height + 4

                    Rectangle {
                        id: frame

                        y: 2
                        width: parent.width
                        height: cardGrid.implicitHeight + 16
                        radius: 6
                        color: card.selected ? Theme.selectedRowHighlight : Theme.surfaceRaised

                        GridLayout {
                            id: cardGrid

                            x: 12
                            y: 8
                            width: parent.width - 24
                            columns: 2
                            rowSpacing: 0
                            columnSpacing: 0

                            Text {
                                objectName: "CardMessage"
                                Layout.columnSpan: 2
                                Layout.fillWidth: true
                                text: card.item?.message ?? ""
                                font.pixelSize: 14
                                color: Theme.contentPrimary
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                text: card.item?.timestampDisplay ?? ""
                                font.pixelSize: 11
                                color: Theme.contentMuted
                            }
                            Text {
                                Layout.leftMargin: 8
                                Layout.topMargin: 2
                                text: card.item?.shortSha ?? ""
                                font.pixelSize: 11
                                font.family: Theme.firstInstalledFamily(
                                    ["Cascadia Code", "Consolas", "Menlo", "monospace"])
                                color: Theme.contentSecondary
                            }
                        }

                        TapHandler {
                            onTapped: root.viewModel.selectedCommit = card.item
                        }
                    }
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

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.borderSubtle
        }

        DiffPanel {
            objectName: "DiffPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: root.viewModel
        }
    }
}
