pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One remote card of the sync screen: the summary with the action strip, the card's messages,
// the SFTP host-key question, the progress of a running sync, the last sync time, the editor
// with Test and Save (Clone in clone mode), and the conflict question of a running sync.
Rectangle {
    id: card
    objectName: "RemoteCard"

    required property SyncRemoteItemViewModel viewModel
    property bool compact: false

    readonly property real cardPadding: card.compact ? 10 : 20

    implicitHeight: column.implicitHeight + 2 * card.cardPadding
    color: Theme.surfaceBg
    radius: 8
    border.color: Theme.contentMuted
    border.width: 1

    component IconButton: Button {
        id: iconButton

        property string iconName
        property color iconColor: Theme.contentPrimary
        property string toolTipText

        padding: 8
        hoverEnabled: true
        ToolTip.visible: iconButton.hovered && iconButton.toolTipText.length > 0
        ToolTip.text: iconButton.toolTipText
        ToolTip.delay: 500
        background: Rectangle {
            radius: 4
            color: iconButton.hovered ? Theme.controlBg : "transparent"

            FocusRing {
                objectName: "FocusRing"
                shown: iconButton.visualFocus
            }
        }
        contentItem: Text {
            objectName: "Glyph"
            width: 18
            height: 18
            text: MaterialIcons.glyph(iconButton.iconName)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 18
            color: iconButton.iconColor
            opacity: iconButton.enabled ? 1 : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component FilledButton: Button {
        id: filled

        property color fill: Theme.positive
        property real fontSize: 14
        property bool bold: false

        leftPadding: 16
        rightPadding: 16
        topPadding: 6
        bottomPadding: 6
        implicitHeight: Theme.buttonMinHeight
        opacity: filled.enabled ? 1 : 0.45
        background: Rectangle {
            radius: 4
            color: filled.fill
            opacity: filled.down ? 0.8 : 1

            FocusRing {
                objectName: "FocusRing"
                shown: filled.visualFocus
                overAccent: true
            }
        }
        contentItem: Text {
            text: filled.text
            color: Theme.contentOnColor
            font.pixelSize: filled.fontSize
            font.weight: filled.bold ? Font.DemiBold : Font.Normal
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component MessageBox: Rectangle {
        id: box

        property string message
        property real maximumHeight: 0
        readonly property real naturalHeight: boxText.implicitHeight + 16

        Layout.fillWidth: true
        visible: box.message.length > 0
        radius: 4
        implicitHeight: box.maximumHeight > 0 ? Math.min(box.naturalHeight, box.maximumHeight)
                                              : box.naturalHeight

        Flickable {
            id: boxScroller

            anchors.fill: parent
            anchors.margins: 8
            clip: true
            contentWidth: width
            contentHeight: boxText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                policy: boxScroller.contentHeight > boxScroller.height ? ScrollBar.AlwaysOn
                                                                       : ScrollBar.AlwaysOff
            }

            TextEdit {
                id: boxText
                objectName: "MessageText"

                width: boxScroller.width
                text: box.message
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.contentOnColor
                selectedTextColor: box.color
                selectionColor: Theme.contentOnColor
            }
        }
    }

    ColumnLayout {
        id: column

        x: card.cardPadding
        y: card.cardPadding
        width: card.width - 2 * card.cardPadding
        spacing: 12

        // 1. Summary and actions.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "CardTitle"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: card.viewModel.summaryText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                color: Theme.contentPrimary
            }
            Row {
                id: actionStrip

                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                IconButton {
                    objectName: "EditButton"
                    iconName: "PencilOutline"
                    toolTipText: "Edit settings"
                    onClicked: card.viewModel.toggleEditCommand.execute()
                }
                IconButton {
                    objectName: "SyncNowButton"
                    visible: card.viewModel.showSyncNowAction
                    enabled: card.viewModel.syncNowCommand.canExecute
                    iconName: "CloudSync"
                    iconColor: Theme.positive
                    toolTipText: "Sync Now"
                    onClicked: card.viewModel.syncNowCommand.execute()
                }
                IconButton {
                    objectName: "CloneActionButton"
                    visible: card.viewModel.showCloneAction
                    enabled: card.viewModel.cloneCommand.canExecute
                    iconName: "CloudDownload"
                    iconColor: Theme.positive
                    toolTipText: "Clone from this remote"
                    onClicked: card.viewModel.cloneCommand.execute()
                }
                // Holds the place of Delete, which comes last in the card's Tab order.
                Item {
                    id: deleteSlot

                    visible: deleteButton.visible
                    width: deleteButton.implicitWidth
                    height: deleteButton.implicitHeight
                }
            }
        }

        // 2, 3. The card's own messages.
        MessageBox {
            objectName: "CardError"
            message: card.viewModel.errorMessage
            color: Theme.destructive
            maximumHeight: 200
        }
        MessageBox {
            objectName: "CardSuccess"
            message: card.viewModel.successMessage
            color: Theme.positive
        }

        // An SFTP server whose key is not known yet: trust it, seen by its fingerprint.
        Rectangle {
            objectName: "HostKeyQuestion"
            Layout.fillWidth: true
            visible: card.viewModel.showTrustHostKey
            radius: 4
            color: Theme.warningBgTint
            border.color: Theme.warning
            border.width: 1
            implicitHeight: hostKeyColumn.implicitHeight + 16

            ColumnLayout {
                id: hostKeyColumn

                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "This server is not known yet. Trust it only if its key's fingerprint"
                          + " is the one your server shows:"
                    wrapMode: Text.Wrap
                    color: Theme.contentPrimary
                }
                TextEdit {
                    objectName: "HostKeyFingerprint"
                    Layout.fillWidth: true
                    text: card.viewModel.untrustedHostKeyFingerprint
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: Theme.firstInstalledFamily(["DejaVu Sans Mono", "monospace"])
                    color: Theme.contentPrimary
                }
                FilledButton {
                    objectName: "TrustHostKeyButton"
                    text: "Trust and Retry"
                    fill: Theme.warning
                    enabled: card.viewModel.trustHostKeyCommand.canExecute
                    onClicked: card.viewModel.trustHostKeyCommand.execute()
                }
            }
        }

        // 4. A running sync.
        ColumnLayout {
            objectName: "SyncProgress"
            Layout.fillWidth: true
            visible: card.viewModel.showSyncProgress
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "StatusText"
                    Layout.fillWidth: true
                    text: card.viewModel.status
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    color: Theme.contentPrimary
                }
                Button {
                    objectName: "CancelSyncButton"
                    text: "Cancel"
                    visible: card.viewModel.isSyncing
                    onClicked: card.viewModel.cancelSyncCommand.execute()
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                indeterminate: true
            }
        }

        // 5. Last sync.
        Row {
            objectName: "LastSync"
            visible: card.viewModel.isConfigured
            spacing: 8

            Label {
                text: "Last sync:"
                font.pixelSize: 12
                color: Theme.contentSecondary
            }
            Label {
                objectName: "LastSyncTime"
                text: card.viewModel.lastSyncTime.length > 0 ? card.viewModel.lastSyncTime
                                                             : "Never"
                font.pixelSize: 12
                color: Theme.contentPrimary
            }
        }

        // 6. The editor.
        Item {
            objectName: "EditorArea"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: card.viewModel.isEditing
            implicitHeight: editorColumn.implicitHeight + 17

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.contentMuted
            }

            ColumnLayout {
                id: editorColumn

                y: 17
                width: parent.width
                spacing: 12

                SyncRemoteEditor {
                    Layout.fillWidth: true
                    viewModel: card.viewModel
                }

                Row {
                    visible: card.viewModel.hasRemoteType
                    spacing: 8

                    Button {
                        objectName: "TestConnectionButton"
                        implicitHeight: Theme.buttonMinHeight
                        text: "Test Connection"
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 6
                        bottomPadding: 6
                        enabled: card.viewModel.testConnectionCommand.canExecute
                        onClicked: card.viewModel.testConnectionCommand.execute()
                    }
                    FilledButton {
                        objectName: "SaveConfigButton"
                        text: "Save Configuration"
                        visible: !card.viewModel.isCloneMode
                        enabled: card.viewModel.isConnectionTested
                                 && card.viewModel.saveConfigCommand.canExecute
                        onClicked: card.viewModel.saveConfigCommand.execute()
                    }
                    FilledButton {
                        objectName: "CloneButton"
                        text: "Clone"
                        visible: card.viewModel.isCloneMode
                        enabled: !card.viewModel.isSyncing && card.viewModel.cloneCommand.canExecute
                        onClicked: card.viewModel.cloneCommand.execute()
                    }
                }
            }
        }

        // 7. The conflict question of a running sync.
        Rectangle {
            objectName: "ConflictPanel"
            Layout.fillWidth: true
            visible: card.viewModel.hasDetailedConflicts
            radius: 4
            color: "transparent"
            implicitHeight: conflictColumn.implicitHeight + 16

            ColumnLayout {
                id: conflictColumn

                x: 8
                y: 8
                width: parent.width - 16
                spacing: 10

                Label {
                    text: "Conflicts Detected"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.warning
                }
                Label {
                    Layout.fillWidth: true
                    text: "Choose which version to keep for each conflict."
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    color: Theme.contentSecondary
                }
                Repeater {
                    model: card.viewModel.detailedConflicts

                    delegate: SyncConflictFileCard {
                        required property DetailedConflictFileViewModel item

                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        viewModel: item
                        compact: card.compact
                    }
                }
                Row {
                    Layout.alignment: Qt.AlignRight
                    spacing: 12

                    Button {
                        id: cancelConflicts
                        objectName: "ConflictCancelButton"

                        // The armed look: the second press cancels the whole sync.
                        readonly property bool armed: card.viewModel.isConflictCancelArmed

                        text: "Cancel"
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 10
                        bottomPadding: 10
                        font.pixelSize: 14
                        hoverEnabled: true
                        background: Rectangle {
                            objectName: "ConflictCancelBackground"
                            implicitHeight: Theme.buttonMinHeight
                            radius: 4
                            color: cancelConflicts.armed ? Theme.destructive : "transparent"
                            border.color: Theme.borderSubtle
                            border.width: 1

                            FocusRing {
                                objectName: "FocusRing"
                                shown: cancelConflicts.visualFocus
                                overAccent: cancelConflicts.armed
                            }
                        }
                        contentItem: Text {
                            objectName: "ConflictCancelText"
                            text: cancelConflicts.text
                            font: cancelConflicts.font
                            color: cancelConflicts.armed ? Theme.contentOnColor
                                                         : Theme.contentFaded
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: card.viewModel.cancelConflictResolutionCommand.execute()
                    }
                    FilledButton {
                        objectName: "ApplyResolutionsButton"
                        text: "Apply Resolutions"
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 10
                        bottomPadding: 10
                        bold: true
                        onClicked: card.viewModel.submitDetailedConflictResolutionsCommand.execute()
                    }
                }
            }
        }
    }

    // Delete remote, drawn in its place in the action strip but declared after everything else,
    // so Tab reaches it only after the card's other controls: no blind Tab and Space arms it.
    IconButton {
        id: deleteButton
        objectName: "DeleteButton"

        x: column.x + actionStrip.parent.x + actionStrip.x + deleteSlot.x
        y: column.y + actionStrip.parent.y + actionStrip.y + deleteSlot.y
        visible: !card.viewModel.isCloneMode
        enabled: card.viewModel.deleteCommand.canExecute
        iconName: "TrashCanOutline"
        iconColor: card.viewModel.isPendingDelete ? Theme.destructive : Theme.contentMuted
        toolTipText: "Delete remote"
        onClicked: card.viewModel.deleteCommand.execute()
    }
}
