pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The register's bulk rename, over the whole register while it is open: the field, the find box
// with the existing values that contain its text, the chosen value, the replacement, how many
// records change with the first of them, and "Rename". Empty while there is no dialog.
Rectangle {
    id: root

    property BulkRenameViewModel dialog: null
    readonly property bool hasValue: root.dialog !== null && root.dialog.selectedValue !== undefined
                                     && root.dialog.selectedValue !== null
                                     && String(root.dialog.selectedValue).length > 0

    color: Theme.surfaceBg

    // Nothing under the panel takes a click or a wheel turn.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 0
        visible: root.dialog !== null

        // The breadcrumb.
        RowLayout {
            Layout.bottomMargin: 16
            spacing: 8

            Button {
                id: backButton
                objectName: "RenameBackButton"
                padding: 4
                flat: true
                onClicked: root.dialog.cancelCommand.execute()
                background: Item {}
                contentItem: Text {
                    text: MaterialIcons.glyph("ArrowLeft")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: 20
                    width: 20
                    height: 20
                    color: Theme.contentPrimary
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                text: "Records"
                color: Theme.contentSecondary
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                text: ">"
                color: Theme.contentSecondary
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                text: "Bulk Rename"
                font.weight: 600
                color: Theme.contentPrimary
                verticalAlignment: Text.AlignVCenter
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            ComboBox {
                id: scopeBox
                objectName: "RenameScopeBox"
                Layout.preferredWidth: 200
                model: root.dialog ? root.dialog.scopeOptions : []
                currentIndex: root.dialog ? root.dialog.selectedScopeIndex : 0
                onActivated: index => root.dialog.selectedScopeIndex = index
            }
            TextField {
                objectName: "RenameFindBox"
                Layout.fillWidth: true
                placeholderText: "Find..."
                text: root.dialog ? root.dialog.findText : ""
                onTextEdited: root.dialog.findText = text
            }
            Rectangle {
                objectName: "RenameSuggestions"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(200, suggestionList.contentHeight + 2)
                visible: root.dialog !== null && root.dialog.showSuggestions
                color: "transparent"
                border.color: Theme.surfaceRaised
                border.width: 1
                radius: 4

                ListView {
                    id: suggestionList

                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.dialog ? root.dialog.suggestions : []
                    ScrollBar.vertical: ScrollBar {}

                    delegate: ItemDelegate {
                        id: suggestion

                        required property string modelData

                        objectName: "RenameSuggestion"
                        width: suggestionList.width
                        highlighted: root.dialog !== null && root.dialog.selectedValue === suggestion.modelData
                        onClicked: root.dialog.selectedValue = suggestion.modelData
                        contentItem: Text {
                            text: suggestion.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.contentPrimary
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
            Text {
                objectName: "RenameChosenValue"
                visible: root.hasValue
                text: root.hasValue ? String(root.dialog.selectedValue) : ""
                textFormat: Text.PlainText
                font.weight: 600
                color: Theme.contentPrimary
            }
            TextField {
                objectName: "RenameReplaceBox"
                Layout.fillWidth: true
                placeholderText: "Replace with..."
                text: root.dialog ? root.dialog.replaceText : ""
                onTextEdited: root.dialog.replaceText = text
            }
            Text {
                objectName: "RenameCount"
                visible: root.hasValue
                text: root.dialog ? root.dialog.previewCountText : ""
                color: Theme.contentSecondary
            }
            ListView {
                id: previewList
                objectName: "RenamePreview"

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12
                clip: true
                interactive: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.dialog ? root.dialog.previewRecords : null
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: previewRow

                    required property string dateText
                    required property string fieldValue

                    objectName: "RenamePreviewRow"
                    width: previewList.width
                    height: previewLayout.implicitHeight + 8

                    RowLayout {
                        id: previewLayout

                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        spacing: 0

                        Text {
                            Layout.preferredWidth: 100
                            text: previewRow.dateText
                            color: Theme.contentSecondary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: previewRow.fieldValue
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.contentPrimary
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.surfaceRaised
                    }
                }
            }
        }

        ErrorBar {
            objectName: "RenameErrorBar"
            Layout.fillWidth: true
            Layout.topMargin: 8
            message: root.dialog ? root.dialog.errorMessage : ""
            dismissCommand: root.dialog ? root.dialog.dismissErrorCommand : null
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 16
            spacing: 8

            Button {
                objectName: "RenameCancelButton"
                text: "Cancel"
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                onClicked: root.dialog.cancelCommand.execute()
            }
            Button {
                id: renameButton
                objectName: "RenameConfirmButton"
                text: "Rename"
                leftPadding: 24
                rightPadding: 24
                topPadding: 8
                bottomPadding: 8
                enabled: root.dialog !== null && root.dialog.canRename
                         && root.dialog.renameCommand.canExecute
                onClicked: root.dialog.renameCommand.execute()
                background: Rectangle {
                    implicitHeight: 40
                    radius: 4
                    color: Theme.positive
                    opacity: renameButton.enabled ? 1.0 : 0.5
                }
                contentItem: Text {
                    text: renameButton.text
                    color: Theme.contentOnColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
