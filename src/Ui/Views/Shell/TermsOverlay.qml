import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// Covers the whole window until the user has accepted the terms: the logo, a welcome, links to
// the terms of service and the privacy policy, the agreement's check box and "Continue".
Rectangle {
    id: overlay

    required property MainViewModel viewModel

    visible: overlay.viewModel.showTermsAcceptance
    color: Theme.surfaceBg

    // Nothing behind the overlay takes a click or a wheel turn.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: content

            anchors.centerIn: parent
            width: Math.min(420, overlay.width - 48)
            spacing: 16

            AppLogo {
                Layout.alignment: Qt.AlignHCenter
                size: 120
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Welcome to Quintavel"
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Before you get started, please review and accept our terms."
                opacity: 0.6
                color: Theme.contentPrimary
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8

                    Label {
                        text: "Read our"
                        color: Theme.contentPrimary
                    }
                    LinkButton {
                        objectName: "TermsOfServiceLink"
                        text: "Terms of Service"
                        onClicked: overlay.viewModel.openTermsOfService()
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8

                    Label {
                        text: "Read our"
                        color: Theme.contentPrimary
                    }
                    LinkButton {
                        objectName: "PrivacyPolicyLink"
                        text: "Privacy Policy"
                        onClicked: overlay.viewModel.openPrivacyPolicy()
                    }
                }
            }
            CheckBox {
                id: agreement
                objectName: "TermsCheckBox"

                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "I have read and agree to the Terms of Service and Privacy Policy"
                checked: overlay.viewModel.isTermsAccepted
                onToggled: {
                    overlay.viewModel.isTermsAccepted = agreement.checked;
                    // The view model clears it after an acceptance: keep following it.
                    agreement.checked = Qt.binding(() => overlay.viewModel.isTermsAccepted);
                }
                contentItem: Label {
                    leftPadding: agreement.indicator.width + agreement.spacing
                    text: agreement.text
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.contentPrimary
                }
            }
            Button {
                objectName: "AcceptTermsButton"

                Layout.alignment: Qt.AlignHCenter
                leftPadding: 32
                rightPadding: 32
                topPadding: 8
                bottomPadding: 8
                text: "Continue"
                enabled: overlay.viewModel.isTermsAccepted
                         && overlay.viewModel.acceptTermsCommand.canExecute
                onClicked: overlay.viewModel.acceptTermsCommand.execute()
            }
        }
    }
}
