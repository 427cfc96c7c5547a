import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The hledger import page in its three stages, one shown at a time: the file choice (with the
// optional rules import), the account-mapping step, and the import review over the whole page.
Item {
    id: root
    objectName: "HledgerImportView"

    required property HledgerImportViewModel viewModel

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceBg
    }

    // ---- the file choice ----

    Flickable {
        id: startScroll

        objectName: "HledgerStartPanel"
        anchors.fill: parent
        visible: !root.viewModel.isReviewOpen && !root.viewModel.isMappingStepOpen
        contentWidth: width
        contentHeight: Math.max(height, start.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            width: startScroll.contentWidth
            height: startScroll.contentHeight

            ColumnLayout {
                id: start

                anchors.centerIn: parent
                width: Math.min(400, parent.width - 32)
                spacing: 16

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Import from hledger"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    opacity: 0.7
                    color: Theme.contentPrimary
                    text: "Select an hledger journal file (.journal, .hledger, .ledger) to import transactions from. Include directives will be followed."
                }
                Button {
                    id: selectButton

                    objectName: "SelectJournalButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Select Journal File..."
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 8
                    bottomPadding: 8
                    enabled: root.viewModel.selectFileCommand.canExecute
                    onClicked: root.viewModel.selectFileCommand.execute()

                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: Theme.positive
                        opacity: selectButton.enabled ? 1.0 : 0.5
                    }
                    contentItem: Label {
                        text: selectButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.contentOnColor
                    }
                }
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    opacity: 0.5
                    color: Theme.contentPrimary
                    text: "Optionally import categorization rules:"
                }
                Button {
                    objectName: "SelectRulesButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Import hledger Rules..."
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 8
                    bottomPadding: 8
                    enabled: root.viewModel.selectRulesFileCommand.canExecute
                    onClicked: root.viewModel.selectRulesFileCommand.execute()
                }
                Label {
                    objectName: "RulesCount"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    visible: root.viewModel.hasImportedRules
                    opacity: 0.7
                    color: Theme.contentPrimary
                    text: root.viewModel.importedRulesCount + " rules imported."
                }
                Label {
                    objectName: "RulesNote"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: root.viewModel.rulesErrorMessage.length > 0
                    color: Theme.warning
                    text: root.viewModel.rulesErrorMessage
                }
                ColumnLayout {
                    objectName: "ParsingIndicator"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.viewModel.isLoading
                    spacing: 8

                    ProgressBar {
                        Layout.preferredWidth: 200
                        Layout.alignment: Qt.AlignHCenter
                        indeterminate: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        opacity: 0.7
                        color: Theme.contentPrimary
                        text: "Parsing journal..."
                    }
                }
                Rectangle {
                    objectName: "HledgerError"
                    Layout.fillWidth: true
                    visible: root.viewModel.errorMessage.length > 0
                    implicitHeight: errorText.implicitHeight + 16
                    radius: 4
                    color: Theme.destructive

                    Label {
                        id: errorText

                        anchors.fill: parent
                        anchors.margins: 8
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        text: root.viewModel.errorMessage
                        color: Theme.contentOnColor
                    }
                }
            }
        }
    }

    // ---- the account-mapping step ----

    Rectangle {
        objectName: "HledgerMappingPanel"
        anchors.fill: parent
        visible: root.viewModel.isMappingStepOpen
        color: Theme.surfaceBg

        AccountMappingStepLoader {
            anchors.fill: parent
            active: root.viewModel.isMappingStepOpen && root.viewModel.mappingStepViewModel !== null
            step: root.viewModel.mappingStepViewModel
        }
    }

    // ---- the review, over the whole page ----

    Rectangle {
        objectName: "HledgerReviewPanel"
        anchors.fill: parent
        visible: root.viewModel.isReviewOpen
        color: Theme.surfaceBg

        ImportReviewLoader {
            anchors.fill: parent
            active: root.viewModel.isReviewOpen && root.viewModel.reviewViewModel !== null
            review: root.viewModel.reviewViewModel
        }
    }
}
