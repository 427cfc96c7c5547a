pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The accounts of a journal about to be made from imported data: each with its type and name,
// and Create Journal. There is no Cancel: leaving the screen creates nothing.
Item {
    id: root
    objectName: "NewJournalAccountReviewView"

    required property NewJournalAccountReviewViewModel viewModel

    readonly property bool compact: root.width > 0 && root.width < 600

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceBg
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.compact ? 12 : 24
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            spacing: 4

            Label {
                text: "Review Accounts"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
            }
            Label {
                Layout.fillWidth: true
                text: "Confirm account types before creating the journal. You can change the type for any account."
                wrapMode: Text.Wrap
                color: Theme.contentSecondary
            }
        }

        Rectangle {
            objectName: "AccountReviewError"
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: errorText.implicitHeight + 24
            radius: 6
            color: Theme.destructiveTint

            Label {
                id: errorText

                anchors.fill: parent
                anchors.margins: 12
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                text: root.viewModel.errorMessage
                color: Theme.destructiveText
            }
        }

        ListView {
            id: rows

            objectName: "AccountReviewRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel.accounts
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row

                required property AccountReviewItem item
                required property int index

                width: rows.width
                implicitHeight: rowLayout.implicitHeight + 12
                radius: 4
                color: Theme.overlayLight

                RowLayout {
                    id: rowLayout

                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    spacing: 8

                    ComboBox {
                        objectName: "TypeBox" + row.index
                        Layout.minimumWidth: 130
                        model: row.item.accountTypes
                        currentIndex: row.item.accountTypeIndex
                        onActivated: index => row.item.accountType = row.item.accountTypes[index]
                    }
                    TextField {
                        objectName: "NameBox" + row.index
                        Layout.fillWidth: true
                        placeholderText: "Account name..."
                        text: row.item.accountName
                        onTextEdited: row.item.accountName = text
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 8

            Item { Layout.fillWidth: true }
            Button {
                id: createButton

                objectName: "CreateJournalButton"
                text: "Create Journal"
                enabled: !root.viewModel.isLoading && root.viewModel.confirmCommand.canExecute
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 8
                onClicked: root.viewModel.confirmCommand.execute()

                background: Rectangle {
                    implicitHeight: Theme.buttonMinHeight
                    radius: 4
                    color: Theme.positive
                    opacity: createButton.enabled ? 1.0 : 0.5
                }
                contentItem: Label {
                    text: createButton.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.contentOnColor
                }
            }
        }
    }
}
