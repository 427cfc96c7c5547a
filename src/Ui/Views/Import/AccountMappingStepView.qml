pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The account-mapping step of an import: each source account with the journal account it goes
// to (suggestions from the journal's accounts, a "new" badge on a target the journal lacks), and
// the footer's two-press Cancel and Next. A press that no control takes disarms Cancel.
Item {
    id: root
    objectName: "AccountMappingStepViewRoot"

    required property AccountMappingStepViewModel viewModel

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onPressedChanged: {
            if (pressed && root.viewModel.isCancelArmed)
                root.viewModel.isCancelArmed = false;
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "MappingError"
            Layout.fillWidth: true
            visible: root.viewModel.errorMessage.length > 0
            implicitHeight: errorText.implicitHeight + 24
            color: Theme.destructive

            Label {
                id: errorText

                anchors.fill: parent
                anchors.margins: 12
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                text: root.viewModel.errorMessage
                font.pixelSize: 14
                color: Theme.contentOnColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            Layout.bottomMargin: 8
            spacing: 4

            Label {
                text: "Account Map"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
            }
            Label {
                Layout.fillWidth: true
                text: "Map source accounts to your Quintavel accounts."
                wrapMode: Text.Wrap
                font.pixelSize: 12
                opacity: 0.6
                color: Theme.contentPrimary
            }
        }

        ListView {
            id: rows

            objectName: "MappingRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 24
            rightMargin: 24
            bottomMargin: 16
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel.accounts
            ScrollBar.vertical: ScrollBar {}

            delegate: ColumnLayout {
                id: row

                required property AccountMappingRowViewModel item
                required property int index

                width: Math.min(760, rows.width - rows.leftMargin - rows.rightMargin)
                spacing: 2

                Label {
                    Layout.fillWidth: true
                    text: row.item.sourceAccount
                    elide: Text.ElideMiddle
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    AutoCompleteBox {
                        id: targetBox

                        objectName: "TargetBox" + row.index
                        Layout.fillWidth: true
                        minimumPrefixLength: 0
                        placeholderText: "Account path (e.g. Assets:Checking)..."
                        text: row.item.targetAccount
                        populator: ListSuggestions {
                            items: root.viewModel.availableAccountNames
                        }
                        onTextChanged: {
                            if (row.item.targetAccount !== text)
                                row.item.targetAccount = text;
                        }
                    }
                    Item {
                        Layout.preferredWidth: 50
                        Layout.fillHeight: true

                        Rectangle {
                            objectName: "NewBadge" + row.index
                            anchors.centerIn: parent
                            visible: row.item.isNew
                            width: badgeText.implicitWidth + 12
                            height: badgeText.implicitHeight + 4
                            radius: 4
                            color: Theme.accentPrimary

                            Label {
                                id: badgeText

                                anchors.centerIn: parent
                                text: "new"
                                font.pixelSize: 11
                                color: Theme.contentOnColor
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "MappingFooter"
            Layout.fillWidth: true
            implicitHeight: footerRow.implicitHeight + 20
            color: Theme.surfaceRaised

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }

            RowLayout {
                id: footerRow

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Button {
                    id: cancelButton

                    objectName: "MappingCancelButton"
                    readonly property bool armed: root.viewModel.isCancelArmed

                    text: "Cancel"
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 4
                    bottomPadding: 4
                    font.pixelSize: 12
                    onClicked: root.viewModel.cancelCommand.execute()

                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        radius: 4
                        color: cancelButton.armed ? Theme.destructive : "transparent"
                        border.width: 1
                        border.color: cancelButton.armed ? Theme.destructive : Theme.borderSubtle
                    }
                    contentItem: Label {
                        text: cancelButton.text
                        font: cancelButton.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: cancelButton.armed ? Theme.contentOnColor : Theme.contentFaded
                    }
                }
                Button {
                    id: nextButton

                    objectName: "MappingNextButton"
                    Layout.minimumWidth: 160
                    text: root.viewModel.nextButtonText
                    enabled: root.viewModel.nextCommand.canExecute
                    leftPadding: 24
                    rightPadding: 24
                    topPadding: 10
                    bottomPadding: 10
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    onClicked: root.viewModel.nextCommand.execute()

                    background: Rectangle {
                        radius: 4
                        color: Theme.positive
                        opacity: nextButton.enabled ? 1.0 : 0.5
                    }
                    contentItem: Label {
                        text: nextButton.text
                        font: nextButton.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.contentOnColor
                    }
                }
            }
        }
    }
}
