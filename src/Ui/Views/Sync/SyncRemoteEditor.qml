pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The settings of one remote: the kind chooser, the rows of the chosen kind (the card says which
// are shown), the sign-in areas of the forges and Dropbox, and the CORS-proxy option (which this
// desktop program keeps hidden). Secrets are typed into masked fields and never read back.
ColumnLayout {
    id: editor
    objectName: "RemoteEditor"

    required property SyncRemoteItemViewModel viewModel

    spacing: 12

    function indexOfKind(kind: string): int {
        const kinds = editor.viewModel.remoteTypes;
        for (let i = 0; i < kinds.length; ++i) {
            if (kinds[i] === kind)
                return i;
        }
        return -1;
    }

    component FieldLabel: Label {
        Layout.preferredWidth: 140
        Layout.minimumWidth: 140
        Layout.maximumWidth: 140
        Layout.alignment: Qt.AlignVCenter
        elide: Text.ElideRight
        color: Theme.contentPrimary
    }

    // A label of 140 pixels and its input right beside it (the grids below line up with it).
    component FieldRow: RowLayout {
        Layout.fillWidth: true
        spacing: 0
    }

    component Field: TextField {
        Layout.fillWidth: true
        selectByMouse: true
    }

    component SecretField: TextField {
        Layout.fillWidth: true
        selectByMouse: true
        echoMode: TextInput.Password
        passwordCharacter: "*"
    }

    component PaddedButton: Button {
        leftPadding: 16
        rightPadding: 16
        topPadding: 6
        bottomPadding: 6
    }

    component SmallButton: Button {
        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 12
    }

    component Link: AbstractButton {
        id: link

        property real fontSize: 12

        padding: 0
        hoverEnabled: true
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        contentItem: Label {
            text: link.text
            font.pixelSize: link.fontSize
            font.underline: link.hovered
            elide: Text.ElideMiddle
            color: Theme.accentPrimary
        }
        background: Item {
            FocusRing {
                objectName: "FocusRing"
                anchors.margins: -2
                shown: link.visualFocus
            }
        }
    }

    component Hint: Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 11
        opacity: 0.6
        color: Theme.contentPrimary
    }

    component ConnectedMark: Text {
        Layout.alignment: Qt.AlignVCenter
        width: 20
        height: 20
        text: MaterialIcons.glyph("CheckCircle")
        font.family: MaterialIcons.fontFamily
        font.pixelSize: 20
        color: Theme.positive
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // 1. The kind.
    FieldRow {
        Label {
            Layout.preferredWidth: 120
            Layout.alignment: Qt.AlignVCenter
            text: "Remote Type:"
            color: Theme.contentPrimary
        }
        ComboBox {
            id: kindChooser
            objectName: "KindChooser"

            Layout.fillWidth: true
            model: editor.viewModel.remoteTypes
            currentIndex: editor.indexOfKind(editor.viewModel.selectedRemoteType)
            displayText: currentIndex < 0 ? "Select remote type..." : currentText
            onActivated: index => editor.viewModel.selectedRemoteType = editor.viewModel.remoteTypes[index]
        }
    }

    // 2. The rows of the chosen kind.
    ColumnLayout {
        objectName: "KindFields"
        Layout.fillWidth: true
        visible: editor.viewModel.hasRemoteType
        spacing: 12

        FieldRow {
            visible: editor.viewModel.showServerUrl
            FieldLabel {
                text: editor.viewModel.serverUrlLabel
            }
            Field {
                objectName: "ServerUrlField"
                placeholderText: editor.viewModel.serverUrlWatermark
                text: editor.viewModel.serverUrl
                onTextEdited: editor.viewModel.serverUrl = text
            }
        }
        FieldRow {
            visible: editor.viewModel.showRepoName
            FieldLabel {
                text: "Repository:"
            }
            Field {
                objectName: "RepoNameField"
                placeholderText: "owner/repo"
                text: editor.viewModel.repoName
                onTextEdited: editor.viewModel.repoName = text
            }
        }
        FieldRow {
            visible: editor.viewModel.showBucketName
            FieldLabel {
                text: "Bucket:"
            }
            Field {
                objectName: "BucketField"
                placeholderText: "my-bucket"
                text: editor.viewModel.bucketName
                onTextEdited: editor.viewModel.bucketName = text
            }
        }
        FieldRow {
            visible: editor.viewModel.showAwsRegion
            FieldLabel {
                text: "Region:"
            }
            Field {
                objectName: "RegionField"
                placeholderText: "us-east-1"
                text: editor.viewModel.awsRegion
                onTextEdited: editor.viewModel.awsRegion = text
            }
        }
        FieldRow {
            visible: editor.viewModel.showRemotePath
            FieldLabel {
                text: editor.viewModel.remotePathLabel
            }
            Field {
                objectName: "RemotePathField"
                placeholderText: editor.viewModel.remotePathWatermark
                text: editor.viewModel.remotePath
                onTextEdited: editor.viewModel.remotePath = text
            }
        }
        FieldRow {
            visible: editor.viewModel.showSftpPort
            FieldLabel {
                text: "Port:"
            }
            SpinBox {
                objectName: "PortField"
                from: 1
                to: 65535
                editable: true
                value: editor.viewModel.sftpPort
                // Whole numbers without group separators ("0").
                textFromValue: (value, locale) => Number(value).toString()
                valueFromText: (text, locale) => parseInt(text, 10)
                validator: IntValidator {
                    bottom: 1
                    top: 65535
                }
                onValueModified: editor.viewModel.sftpPort = value
            }
        }
        FieldRow {
            visible: editor.viewModel.showUsername
            FieldLabel {
                text: "Username:"
            }
            Field {
                objectName: "UsernameField"
                placeholderText: "Username"
                text: editor.viewModel.username
                onTextEdited: editor.viewModel.username = text
            }
        }
        Switch {
            objectName: "UseOAuthSwitch"
            visible: editor.viewModel.showOAuthOption
            text: "Use OAuth"
            checked: editor.viewModel.useOAuth
            onToggled: editor.viewModel.useOAuth = checked
        }
        GridLayout {
            Layout.fillWidth: true
            visible: editor.viewModel.showToken
            columns: 2
            rowSpacing: 4
            columnSpacing: 0

            FieldLabel {
                text: editor.viewModel.tokenLabel
            }
            SecretField {
                objectName: "TokenField"
                placeholderText: editor.viewModel.tokenWatermark
                text: editor.viewModel.token
                onTextEdited: editor.viewModel.token = text
            }
            Item {
                visible: editor.viewModel.showTokenHint
                Layout.preferredWidth: 140
            }
            Hint {
                objectName: "TokenHint"
                visible: editor.viewModel.showTokenHint
                text: editor.viewModel.tokenHint
            }
        }
        FieldRow {
            visible: editor.viewModel.showOAuthClientId
            FieldLabel {
                text: "OAuth Client ID:"
            }
            Field {
                objectName: "OAuthClientIdField"
                placeholderText: "Your app's client ID (if self hosted)"
                text: editor.viewModel.oAuthClientId
                onTextEdited: editor.viewModel.oAuthClientId = text
            }
        }
        PaddedButton {
            objectName: "SignInButton"
            visible: editor.viewModel.showOAuthSignIn
            text: "Sign in with OAuth"
            enabled: editor.viewModel.startForgeOAuthCommand.canExecute
            onClicked: editor.viewModel.startForgeOAuthCommand.execute()
        }

        // A forge sign-in in progress.
        ColumnLayout {
            objectName: "SignInProgress"
            Layout.fillWidth: true
            visible: editor.viewModel.isOAuthFlowActive
            spacing: 8

            ColumnLayout {
                objectName: "DeviceCodePanel"
                Layout.fillWidth: true
                visible: editor.viewModel.showDeviceFlow
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "Open the link below and enter the code to authorize."
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.contentSecondary
                }
                Link {
                    objectName: "VerificationLink"
                    Layout.maximumWidth: editor.width
                    text: editor.viewModel.verificationUri
                    onClicked: editor.viewModel.openVerificationUri()
                }
                Row {
                    spacing: 12
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Code:"
                        color: Theme.contentPrimary
                    }
                    TextEdit {
                        objectName: "DeviceCode"
                        anchors.verticalCenter: parent.verticalCenter
                        text: editor.viewModel.deviceFlowUserCode
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: Theme.contentPrimary
                    }
                }
            }
            Hint {
                text: "Waiting for authorization..."
            }
            PaddedButton {
                objectName: "CancelSignInButton"
                text: "Cancel"
                onClicked: editor.viewModel.cancelForgeOAuthCommand.execute()
            }
        }

        // A forge signed in.
        RowLayout {
            objectName: "SignedIn"
            visible: editor.viewModel.useOAuth && editor.viewModel.isOAuthConnected
            spacing: 8

            ConnectedMark {}
            Label {
                Layout.alignment: Qt.AlignVCenter
                text: "Connected via OAuth"
                color: Theme.positive
            }
            SmallButton {
                objectName: "ReauthorizeButton"
                text: "Re-authorize"
                enabled: editor.viewModel.startForgeOAuthCommand.canExecute
                onClicked: editor.viewModel.startForgeOAuthCommand.execute()
            }
        }

        // Dropbox.
        ColumnLayout {
            objectName: "DropboxSignIn"
            Layout.fillWidth: true
            visible: editor.viewModel.showDropboxOAuth
            spacing: 8

            RowLayout {
                visible: editor.viewModel.isDropboxConnected
                spacing: 8
                ConnectedMark {}
                Label {
                    Layout.alignment: Qt.AlignVCenter
                    text: "Connected to Dropbox"
                    color: Theme.positive
                }
                SmallButton {
                    text: "Re-authorize"
                    onClicked: editor.viewModel.startDropboxAuthCommand.execute()
                }
            }
            PaddedButton {
                objectName: "ConnectDropboxButton"
                visible: !editor.viewModel.isDropboxConnected
                text: "Connect to Dropbox"
                onClicked: editor.viewModel.startDropboxAuthCommand.execute()
            }
            ColumnLayout {
                objectName: "DropboxCodeEntry"
                Layout.fillWidth: true
                visible: editor.viewModel.isWaitingForAuth
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "A browser window should have opened. Authorize the app, then paste the code below."
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.contentSecondary
                }
                Link {
                    Layout.maximumWidth: editor.width
                    fontSize: 11
                    text: editor.viewModel.verificationUri
                    onClicked: editor.viewModel.openVerificationUri()
                }
                FieldRow {
                    FieldLabel {
                        text: "Auth Code:"
                    }
                    Field {
                        objectName: "DropboxCodeField"
                        placeholderText: "Paste authorization code"
                        text: editor.viewModel.dropboxAuthCode
                        onTextEdited: editor.viewModel.dropboxAuthCode = text
                        onAccepted: editor.viewModel.submitDropboxAuthCodeCommand.execute()
                    }
                    PaddedButton {
                        Layout.leftMargin: 8
                        objectName: "SubmitDropboxCodeButton"
                        text: "Submit"
                        enabled: editor.viewModel.submitDropboxAuthCodeCommand.canExecute
                        onClicked: editor.viewModel.submitDropboxAuthCodeCommand.execute()
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            visible: editor.viewModel.showAccessKeys
            columns: 2
            rowSpacing: 12
            columnSpacing: 0

            FieldLabel {
                text: "Access Key ID:"
            }
            Field {
                objectName: "AccessKeyField"
                placeholderText: "AKIA..."
                text: editor.viewModel.accessKeyId
                onTextEdited: editor.viewModel.accessKeyId = text
            }
            FieldLabel {
                text: "Secret Key:"
            }
            SecretField {
                objectName: "SecretKeyField"
                placeholderText: "Secret access key"
                text: editor.viewModel.secretAccessKey
                onTextEdited: editor.viewModel.secretAccessKey = text
            }
        }
    }

    // 3. The CORS-proxy option: hidden on the desktop, where git and sign-in reach the servers
    // directly.
    ColumnLayout {
        objectName: "CorsProxyOption"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: editor.viewModel.showCorsProxy
        spacing: 4

        CheckBox {
            text: "Route git traffic through CORS proxy"
            checked: editor.viewModel.useCorsProxy
            onToggled: editor.viewModel.useCorsProxy = checked
        }
        FieldRow {
            Layout.leftMargin: 28
            visible: editor.viewModel.useCorsProxy
            FieldLabel {
                text: "Proxy URL:"
            }
            Field {
                placeholderText: "https://cors.quintavel.app"
                text: editor.viewModel.corsProxyUrl
                onTextEdited: editor.viewModel.corsProxyUrl = text
            }
        }
        Hint {
            Layout.leftMargin: 28
            text: "Git operations will be routed through this server. We do not store or track any data."
        }
        Row {
            Layout.leftMargin: 28
            spacing: 8
            Link {
                fontSize: 11
                text: "Privacy Policy"
                onClicked: Qt.openUrlExternally("https://quintavel.app/privacy")
            }
            Link {
                fontSize: 11
                text: "Self-host your own proxy"
                onClicked: Qt.openUrlExternally("https://github.com/Rob--W/cors-anywhere")
            }
        }
    }
}
