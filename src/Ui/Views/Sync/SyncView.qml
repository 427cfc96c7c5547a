import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Sync section and the clone screen, plainly: the header, the screen's banners, Add Remote,
// and one card per remote with its editor, actions, progress and conflict question.
Item {
    id: root
    objectName: "SyncView"

    required property SyncViewModel viewModel

    component Field: TextField {
        Layout.fillWidth: true
        selectByMouse: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            id: header
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: 70

            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.headerTitle
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: header.headerPalette.windowText
            }
            Button {
                objectName: "AddRemoteButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Add Remote"
                onClicked: root.viewModel.addRemoteCommand.execute()
            }
        }

        Label {
            objectName: "ErrorBanner"
            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            padding: 8
            text: root.viewModel.errorMessage
            wrapMode: Text.Wrap
            color: Theme.contentOnColor
            background: Rectangle { color: Theme.destructive }
        }

        ListView {
            id: cards
            objectName: "RemoteCards"

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            model: root.viewModel.remotes

            delegate: Rectangle {
                id: card

                required property SyncRemoteItemViewModel item

                width: ListView.view.width
                implicitHeight: cardColumn.implicitHeight + 24
                color: Theme.surfaceRaised
                radius: 8

                ColumnLayout {
                    id: cardColumn

                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "CardTitle"
                            Layout.fillWidth: true
                            text: card.item ? (card.item.summaryText) : ""
                            font.weight: Font.DemiBold
                            color: Theme.contentPrimary
                        }
                        Label {
                            text: "Last sync: " + (card.item && card.item.lastSyncTime.length > 0
                                                   ? card.item.lastSyncTime : "Never")
                            color: Theme.contentMuted
                        }
                        Button {
                            text: card.item ? (card.item.isEditing ? "Close" : "Edit") : ""
                            onClicked: card.item.toggleEditCommand.execute()
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: card.item ? (card.item.isEditing) : false

                        ComboBox {
                            objectName: "KindChooser"
                            Layout.fillWidth: true
                            model: card.item ? (card.item.remoteTypes) : []
                            currentIndex: card.item ? (card.item.remoteTypes.indexOf(card.item.selectedRemoteType)) : -1
                            displayText: currentIndex < 0 ? "Choose a kind" : currentText
                            onActivated: index => card.item.selectedRemoteType = card.item.remoteTypes[index]
                        }
                        Field {
                            visible: card.item ? (card.item.showServerUrl) : false
                            placeholderText: card.item ? (card.item.serverUrlLabel + " " + card.item.serverUrlWatermark) : ""
                            text: card.item ? (card.item.serverUrl) : ""
                            onTextEdited: card.item.serverUrl = text
                        }
                        Field {
                            visible: card.item ? (card.item.showRepoName) : false
                            placeholderText: "owner/repository"
                            text: card.item ? (card.item.repoName) : ""
                            onTextEdited: card.item.repoName = text
                        }
                        Field {
                            visible: card.item ? (card.item.showBucketName) : false
                            placeholderText: "Bucket"
                            text: card.item ? (card.item.bucketName) : ""
                            onTextEdited: card.item.bucketName = text
                        }
                        Field {
                            visible: card.item ? (card.item.showAwsRegion) : false
                            placeholderText: "Region"
                            text: card.item ? (card.item.awsRegion) : ""
                            onTextEdited: card.item.awsRegion = text
                        }
                        Field {
                            visible: card.item ? (card.item.showRemotePath) : false
                            placeholderText: card.item ? (card.item.remotePathLabel + " " + card.item.remotePathWatermark) : ""
                            text: card.item ? (card.item.remotePath) : ""
                            onTextEdited: card.item.remotePath = text
                        }
                        Field {
                            visible: card.item ? (card.item.showUsername) : false
                            placeholderText: "User name"
                            text: card.item ? (card.item.username) : ""
                            onTextEdited: card.item.username = text
                        }
                        SpinBox {
                            visible: card.item ? (card.item.showSftpPort) : false
                            from: 1
                            to: 65535
                            editable: true
                            value: card.item ? (card.item.sftpPort) : 0
                            onValueModified: card.item.sftpPort = value
                        }
                        Field {
                            visible: card.item ? (card.item.showAccessKeys) : false
                            placeholderText: "Access key"
                            text: card.item ? (card.item.accessKeyId) : ""
                            onTextEdited: card.item.accessKeyId = text
                        }
                        Field {
                            visible: card.item ? (card.item.showAccessKeys) : false
                            placeholderText: "Secret key"
                            echoMode: TextInput.Password
                            text: card.item ? (card.item.secretAccessKey) : ""
                            onTextEdited: card.item.secretAccessKey = text
                        }
                        Field {
                            objectName: "TokenField"
                            visible: card.item ? (card.item.showToken) : false
                            placeholderText: card.item ? (card.item.tokenLabel + " " + card.item.tokenWatermark) : ""
                            echoMode: TextInput.Password
                            text: card.item ? (card.item.token) : ""
                            onTextEdited: card.item.token = text
                        }
                        Label {
                            visible: card.item ? (card.item.showTokenHint) : false
                            text: card.item ? (card.item.tokenHint) : ""
                            color: Theme.contentMuted
                        }
                        RowLayout {
                            Button {
                                text: "Test"
                                enabled: card.item ? (card.item.testConnectionCommand.canExecute) : false
                                onClicked: card.item.testConnectionCommand.execute()
                            }
                            Button {
                                objectName: "SaveButton"
                                text: "Save"
                                enabled: card.item ? (card.item.saveConfigCommand.canExecute) : false
                                onClicked: card.item.saveConfigCommand.execute()
                            }
                        }
                    }

                    RowLayout {
                        Button {
                            objectName: "SyncNowButton"
                            visible: card.item ? (card.item.showSyncNowAction && !card.item.isSyncing) : false
                            text: "Sync Now"
                            onClicked: card.item.syncNowCommand.execute()
                        }
                        Button {
                            visible: card.item ? (card.item.showCloneAction && !card.item.isSyncing) : false
                            text: "Clone"
                            onClicked: card.item.cloneCommand.execute()
                        }
                        Button {
                            objectName: "CancelSyncButton"
                            visible: card.item ? (card.item.isSyncing && card.item.showSyncNowAction) : false
                            text: "Cancel"
                            onClicked: card.item.cancelSyncCommand.execute()
                        }
                        Button {
                            objectName: "DeleteButton"
                            visible: card.item ? (!card.item.isSyncing) : false
                            text: card.item ? (card.item.isPendingDelete ? "Confirm delete" : "Delete") : ""
                            onClicked: card.item.deleteCommand.execute()
                        }
                    }

                    Label {
                        visible: card.item ? (card.item.showSyncProgress) : false
                        text: card.item ? (card.item.status) : ""
                        color: Theme.contentSecondary
                    }
                    Label {
                        objectName: "CardError"
                        Layout.fillWidth: true
                        visible: card.item ? (card.item.errorMessage.length > 0) : false
                        text: card.item ? (card.item.errorMessage) : ""
                        wrapMode: Text.Wrap
                        color: Theme.destructiveLight
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: card.item ? (card.item.successMessage.length > 0) : false
                        text: card.item ? (card.item.successMessage) : ""
                        color: Theme.positive
                    }
                    RowLayout {
                        visible: card.item ? (card.item.showTrustHostKey) : false
                        Label {
                            Layout.fillWidth: true
                            text: card.item ? ("Trust this server's key? " + card.item.untrustedHostKeyFingerprint) : ""
                            wrapMode: Text.Wrap
                            color: Theme.contentPrimary
                        }
                        Button {
                            text: "Trust"
                            onClicked: card.item.trustHostKeyCommand.execute()
                        }
                    }

                    ColumnLayout {
                        objectName: "ConflictPanel"
                        Layout.fillWidth: true
                        visible: card.item ? (card.item.hasDetailedConflicts) : false

                        Repeater {
                            model: card.item ? (card.item.detailedConflicts) : []
                            delegate: ColumnLayout {
                                id: conflictFile

                                required property DetailedConflictFileViewModel item

                                Layout.fillWidth: true
                                Label {
                                    text: conflictFile.item ? conflictFile.item.relativePath + " ("
                                                              + conflictFile.item.hunkCountLabel + ")"
                                                            : ""
                                    font.weight: Font.DemiBold
                                    color: Theme.contentPrimary
                                }
                                Repeater {
                                    model: conflictFile.item ? conflictFile.item.hunks : []
                                    delegate: ConflictHunkCard {
                                        required property ConflictHunkViewModel item

                                        Layout.fillWidth: true
                                        viewModel: item
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Button {
                                text: "Apply"
                                onClicked: card.item.submitDetailedConflictResolutionsCommand.execute()
                            }
                            Button {
                                text: "Cancel"
                                onClicked: card.item.cancelConflictResolutionCommand.execute()
                            }
                        }
                    }
                }
            }
        }
    }
}
