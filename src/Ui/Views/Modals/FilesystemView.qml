pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The in-application picker: the current folder as a breadcrumb, its entries (a tap enters a
// folder or selects a file), a row for a new folder, and Up, Cancel and OK.
Item {
    id: root

    property FilesystemViewModel viewModel

    implicitWidth: 500
    implicitHeight: 600

    Rectangle {
        id: card
        objectName: "Card"

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(500, root.width)
        height: Math.min(600, root.height)
        color: Theme.surfaceBg
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 8

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            Label {
                objectName: "TitleText"
                Layout.fillWidth: true
                text: root.viewModel.title
                font.pixelSize: 18
                font.weight: 600
                elide: Text.ElideRight
            }

            Flow {
                objectName: "Breadcrumb"
                Layout.fillWidth: true

                Repeater {
                    model: root.viewModel.breadcrumbSegments

                    delegate: Row {
                        id: segment

                        required property string name
                        required property bool isLast

                        Label {
                            rightPadding: 2
                            text: segment.name
                            opacity: 0.7

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                        Label {
                            rightPadding: 2
                            visible: !segment.isLast
                            text: "/"
                            opacity: 0.4
                        }
                    }
                }
            }

            ListView {
                id: entriesList
                objectName: "EntriesListBox"

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel.entries
                currentIndex: root.viewModel.selectedIndex
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: entry

                    required property int index
                    required property string name
                    required property bool isFolder
                    required property bool isFile

                    objectName: "Entry_" + entry.name
                    width: ListView.view.width
                    highlighted: ListView.isCurrentItem
                    onClicked: {
                        root.viewModel.selectedIndex = entry.index;
                        root.viewModel.activateEntry(entry.index);
                    }

                    contentItem: Row {
                        spacing: 8

                        // Icons from the bundled icon font: an emoji font is not on every desktop.
                        Text {
                            objectName: entry.isFolder ? "FolderIcon" : "FileIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            text: MaterialIcons.glyph(entry.isFolder ? "Folder" : "FileOutline")
                            font.family: MaterialIcons.fontFamily
                            font.pixelSize: 18
                            color: entry.isFolder ? Theme.accentPrimary : Theme.contentMuted
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.name
                        }
                    }
                }
            }

            RowLayout {
                objectName: "NewFolderRow"
                Layout.fillWidth: true
                visible: root.viewModel.isCreatingFolder
                spacing: 8

                TextField {
                    id: folderNameField
                    objectName: "FolderNameField"

                    Layout.minimumWidth: 150
                    Layout.fillWidth: true
                    placeholderText: "Folder name"
                    text: root.viewModel.newFolderName
                    onTextEdited: root.viewModel.newFolderName = folderNameField.text
                    onAccepted: root.viewModel.createFolderCommand.execute()
                }
                Button {
                    objectName: "CreateButton"
                    text: "Create"
                    enabled: root.viewModel.createFolderCommand.canExecute
                    onClicked: root.viewModel.createFolderCommand.execute()
                }
                Button {
                    objectName: "CloseNewFolderButton"
                    text: "X"
                    onClicked: root.viewModel.cancelCreateFolderCommand.execute()
                }
            }

            Label {
                objectName: "ErrorText"
                Layout.fillWidth: true
                visible: root.viewModel.errorMessage.length > 0
                text: root.viewModel.errorMessage
                color: Theme.destructive
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                Button {
                    objectName: "NewFolderButton"
                    visible: root.viewModel.isFolderMode
                    text: "New Folder"
                    onClicked: {
                        root.viewModel.beginCreateFolderCommand.execute();
                        folderNameField.forceActiveFocus();
                    }
                }
                Button {
                    objectName: "UpButton"
                    text: "Up"
                    enabled: root.viewModel.navigateUpCommand.canExecute
                    onClicked: root.viewModel.navigateUpCommand.execute()
                }
                Button {
                    objectName: "CancelButton"
                    text: "Cancel"
                    palette.buttonText: Theme.destructive
                    onClicked: root.viewModel.cancelCommand.execute()
                }
                Button {
                    objectName: "OkButton"
                    text: "OK"
                    highlighted: true
                    leftPadding: 24
                    rightPadding: 24
                    topPadding: 10
                    bottomPadding: 10
                    font.weight: 600
                    enabled: root.viewModel.confirmCommand.canExecute
                    onClicked: root.viewModel.confirmCommand.execute()
                }
            }
        }
    }
}
