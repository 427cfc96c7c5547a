import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The files attached to one record: choose one, see its preview, open, reveal or remove it
// (the remove button turns red when armed; a second click removes), attach more from a picker
// or by dropping files onto the dialog. The frame lights up while something is dragged over it.
Item {
    id: root

    property AttachmentViewModel viewModel

    readonly property bool hasItems: root.viewModel.items.count > 0

    implicitWidth: 520
    implicitHeight: dropRoot.implicitHeight

    // A borderless button showing one icon, with a tooltip.
    component IconButton: ToolButton {
        id: iconButton

        property string iconName
        property color iconColor: Theme.contentMuted
        property string tip
        property color fill: "transparent"

        padding: 6
        ToolTip.visible: iconButton.hovered && iconButton.tip.length > 0
        ToolTip.text: iconButton.tip
        contentItem: Text {
            text: MaterialIcons.glyph(iconButton.iconName)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 18
            color: iconButton.iconColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: iconButton.fill
            opacity: iconButton.enabled ? 1 : 0.5
        }
    }

    Rectangle {
        id: dropRoot
        objectName: "DropRoot"

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, root.width)
        implicitHeight: column.implicitHeight + 32
        color: Theme.surfaceBg
        border.width: 2
        border.color: root.viewModel.isDropActive ? "#F2C200" : "#00FFFFFF"
        radius: 8

        DropArea {
            objectName: "DropArea"

            anchors.fill: parent
            // Anything dragged over lights the frame; only files are attached on the drop.
            onEntered: drag => drag.accept(Qt.CopyAction)
            onPositionChanged: drag => {
                drag.accept(Qt.CopyAction);
                root.viewModel.isDropActive = true;
            }
            onExited: root.viewModel.isDropActive = false
            onDropped: drop => {
                root.viewModel.isDropActive = false;
                drop.accept(Qt.CopyAction);
                if (drop.hasUrls)
                    root.viewModel.attachDropped(drop.urls);
            }
        }

        ColumnLayout {
            id: column

            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true

                Label {
                    Layout.fillWidth: true
                    text: "Attachments"
                    font.pixelSize: 18
                    font.weight: 600
                }
                IconButton {
                    objectName: "CloseButton"
                    iconName: "Close"
                    iconColor: Theme.contentPrimary
                    onClicked: root.viewModel.closeCommand.execute()
                }
            }

            ComboBox {
                id: chooser
                objectName: "AttachmentChooser"

                Layout.fillWidth: true
                visible: root.hasItems
                model: root.viewModel.items
                currentIndex: root.viewModel.selectedIndex
                displayText: root.viewModel.selected ? root.viewModel.selected.label : ""
                onActivated: index => root.viewModel.selectedIndex = index
                delegate: ItemDelegate {
                    id: choice

                    required property AttachmentItem item
                    required property int index

                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: choice.item ? choice.item.label : ""
                }
            }

            Rectangle {
                objectName: "PreviewArea"

                Layout.fillWidth: true
                Layout.minimumHeight: 220
                Layout.preferredHeight: Math.max(220, textPreview.visible
                                                 ? Math.min(textContent.implicitHeight + 16, 360)
                                                 : 220)
                color: Theme.headerBg
                radius: 6
                clip: true

                Label {
                    objectName: "EmptyPreviewText"
                    anchors.centerIn: parent
                    visible: root.viewModel.previewKind === "Empty"
                    text: "No attachments yet."
                    color: Theme.contentDimmed
                }
                ImagePreviewItem {
                    objectName: "ImagePreview"
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: root.viewModel.previewKind === "Image"
                    image: root.viewModel.previewImage
                }
                ScrollView {
                    id: textPreview
                    objectName: "TextPreview"

                    anchors.fill: parent
                    visible: root.viewModel.previewKind === "Text"
                    ScrollBar.horizontal.policy: ScrollBar.AsNeeded

                    TextEdit {
                        id: textContent
                        objectName: "TextPreviewContent"

                        padding: 8
                        readOnly: true
                        selectByMouse: true
                        text: root.viewModel.previewText
                        textFormat: TextEdit.PlainText
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Theme.contentPrimary
                        selectionColor: Theme.accentPrimary
                    }
                }
                Text {
                    objectName: "GenericPreview"
                    anchors.centerIn: parent
                    visible: root.viewModel.previewKind === "Generic"
                    text: MaterialIcons.glyph("FileOutline")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: 64
                    color: Theme.contentMuted
                }
            }

            RowLayout {
                objectName: "FileRow"
                Layout.fillWidth: true
                visible: root.hasItems

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    Label {
                        objectName: "FileNameText"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: root.viewModel.selected ? root.viewModel.selected.fileName : ""
                        color: Theme.contentMuted
                        elide: Text.ElideMiddle
                    }
                    IconButton {
                        objectName: "RevealButton"
                        visible: root.viewModel.canReveal
                        iconName: "FolderOpen"
                        tip: "Reveal in file explorer"
                        enabled: root.viewModel.revealCommand.canExecute
                        onClicked: root.viewModel.revealCommand.execute()
                    }
                }
                RowLayout {
                    spacing: 8

                    IconButton {
                        objectName: "OpenButton"
                        iconName: root.viewModel.openIcon
                        iconColor: Theme.contentPrimary
                        tip: root.viewModel.openLabel
                        enabled: root.viewModel.openCommand.canExecute
                        onClicked: root.viewModel.openCommand.execute()
                    }
                    IconButton {
                        objectName: "RemoveButton"
                        iconName: "TrashCanOutline"
                        iconColor: root.viewModel.isRemoveArmed ? Theme.destructive
                                                                : Theme.contentMuted
                        tip: "Remove"
                        onClicked: root.viewModel.removeCommand.execute()
                    }
                }
            }

            ErrorBar {
                objectName: "ErrorBar"
                Layout.fillWidth: true
                message: root.viewModel.errorMessage
                dismissCommand: root.viewModel.dismissErrorCommand
            }

            Row {
                Layout.alignment: Qt.AlignLeft
                spacing: 8

                IconButton {
                    objectName: "AttachButton"
                    iconName: "Plus"
                    iconColor: Theme.contentOnColor
                    fill: Theme.positive
                    tip: "Attach file"
                    enabled: root.viewModel.attachCommand.canExecute
                    onClicked: root.viewModel.attachCommand.execute()
                }
                IconButton {
                    objectName: "SnapButton"
                    visible: root.viewModel.canSnap
                    iconName: "Camera"
                    iconColor: Theme.contentOnColor
                    fill: Theme.positive
                    tip: "Snap a photo"
                    enabled: root.viewModel.snapPhotoCommand.canExecute
                    onClicked: root.viewModel.snapPhotoCommand.execute()
                }
            }
        }
    }
}
