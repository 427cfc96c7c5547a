pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The register on a phone: a list of record cards; tapping one opens it in a full-screen editor
// over the list, whose Save commits the record and Cancel restores it. The same register as the
// wide view, without bulk rename.
Item {
    id: root

    property RecordsViewModel viewModel

    // New rows are laid out at once (not at the next frame), so that a tap meets the cards as
    // they are shown.
    Connections {
        target: root.viewModel
        function onRowsRemade() { list.forceLayout() }
    }

    MobileRecordsBehavior {
        id: behavior
        viewModel: root.viewModel
    }

    // The cards have no column headers to show a sort by, nor to undo one: they are listed in
    // the register's own order, newest first.
    Component.onCompleted: {
        if (root.viewModel !== null && root.viewModel.sortColumn.length > 0)
            root.viewModel.sortByColumn("", false)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. Header.
        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            Layout.preferredHeight: 56

            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 0

                Button {
                    id: addButton
                    objectName: "AddButton"
                    padding: 8
                    enabled: root.viewModel.addRecordCommand.canExecute
                    onClicked: root.viewModel.addRecordCommand.execute()
                    background: Rectangle { color: Theme.positive; radius: 4 }
                    contentItem: Text {
                        text: MaterialIcons.glyph("Plus")
                        font.family: MaterialIcons.fontFamily
                        font.pixelSize: 18
                        color: Theme.contentOnColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                RecordIconButton {
                    objectName: "AttachmentsButton"
                    Layout.leftMargin: 4
                    iconName: "Paperclip"
                    iconSize: 18
                    enabled: root.viewModel.showAttachmentsCommand.canExecute
                    onClicked: root.viewModel.showAttachmentsCommand.execute()
                }

                RecordIconButton {
                    objectName: "DeleteButton"
                    Layout.leftMargin: 4
                    iconName: "Delete"
                    iconSize: 18
                    iconColor: root.viewModel.hasPendingDelete ? Theme.destructive : Theme.contentMuted
                    enabled: root.viewModel.hasSelectedRecords
                    onClicked: root.viewModel.toolbarDeleteCommand.execute()
                }

                Item { Layout.fillWidth: true }

                TextField {
                    objectName: "SearchBox"
                    Layout.minimumWidth: 120
                    Layout.alignment: Qt.AlignVCenter
                    placeholderText: "Search..."
                    text: root.viewModel.filterText
                    onTextEdited: root.viewModel.filterText = text
                }
            }
        }

        // 2. Filter bar.
        ReportFilterBar {
            objectName: "FilterBar"
            Layout.fillWidth: true
            viewModel: root.viewModel.filterBar
        }

        // 3. Error banner (no dismiss button: the register clears it).
        Rectangle {
            objectName: "ErrorBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: errorText.implicitHeight + 16
            visible: root.viewModel.errorMessage.length > 0
            color: Theme.destructive

            Text {
                id: errorText
                anchors.fill: parent
                anchors.margins: 8
                text: root.viewModel.errorMessage
                color: Theme.contentOnColor
                wrapMode: Text.Wrap
            }
        }

        // 4. Filter banner.
        Rectangle {
            objectName: "FilterBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: bannerRow.implicitHeight + 12
            visible: root.viewModel.filterBannerText.length > 0
            color: Theme.surfaceRaised

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12

                Text {
                    objectName: "FilterBannerText"
                    Layout.fillWidth: true
                    text: root.viewModel.filterBannerText
                    font.pixelSize: 12
                    color: Theme.contentOnColor
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }

                RecordIconButton {
                    objectName: "ClearFilterButton"
                    iconName: "Close"
                    iconSize: 14
                    onClicked: root.viewModel.clearFilterCommand.execute()
                }
            }
        }

        // 5. The list, with the editor over it.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "RecordsList"

                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                topMargin: 2
                bottomMargin: 2
                clip: true
                reuseItems: true
                model: root.viewModel.records
                boundsBehavior: Flickable.StopAtBounds
                onContentYChanged: behavior.scrolled(list.contentY - list.originY + list.topMargin,
                                                     list.contentHeight + list.topMargin
                                                     + list.bottomMargin - list.height)

                delegate: Item {
                    id: card

                    required property RecordRowViewModel item
                    // Kept when the row goes away, so the bindings below never see null.
                    property var row: null

                    onItemChanged: {
                        if (card.item !== null)
                            card.row = card.item
                    }
                    Component.onCompleted: card.row = card.item
                    objectName: "Card"
                    width: ListView.view.width
                    height: frame.height + 2

                    Rectangle {
                        id: frame

                        y: 1
                        width: parent.width
                        height: lines.implicitHeight + 12
                        radius: 6
                        color: behavior.selectedItem === card.row ? Theme.selectedRowHighlight
                                                                   : Theme.surfaceRaised

                        TapHandler {
                            onTapped: behavior.tap(card.row)
                        }

                        ColumnLayout {
                            id: lines

                            x: 12
                            y: 6
                            width: parent.width - 24
                            spacing: 2

                            RowLayout {
                                Layout.fillWidth: true

                                Text {
                                    objectName: "CardPayee"
                                    Layout.fillWidth: true
                                    text: card.row?.payee ?? ""
                                    font.weight: Font.DemiBold
                                    font.pixelSize: 14
                                    color: Theme.contentPrimary
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "CardAmount"
                                    Layout.leftMargin: 8
                                    text: RecordFormat.amountIn(card.row?.amount, card.row?.currency ?? "")
                                    font.weight: Font.DemiBold
                                    font.pixelSize: 14
                                    color: card.row?.isOutflow ? Theme.destructiveLight
                                                               : Theme.contentPrimary
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6

                                Text {
                                    text: card.row?.dateText ?? ""
                                    font.pixelSize: 12
                                    color: Theme.contentSecondary
                                }
                                Text { text: "|"; font.pixelSize: 12; color: Theme.contentMuted }
                                Text {
                                    objectName: "CardCategory"
                                    Layout.maximumWidth: 160
                                    text: card.row?.isTransfer ? "Transfer" : (card.row?.categoryName ?? "")
                                    font.italic: !!card.row?.isTransfer
                                    font.pixelSize: 12
                                    color: Theme.contentSecondary
                                    elide: Text.ElideRight
                                }
                                Text { text: "|"; font.pixelSize: 12; color: Theme.contentMuted }
                                Text {
                                    text: card.row?.accountName ?? ""
                                    font.pixelSize: 12
                                    color: Theme.contentMuted
                                    elide: Text.ElideRight
                                    Layout.fillWidth: !card.row?.hasAttachment
                                }
                                RecordIconButton {
                                    objectName: "CardAttachments"
                                    visible: !!card.row?.hasAttachment
                                    iconName: "Paperclip"
                                    iconSize: 12
                                    implicitHeight: 16
                                    implicitWidth: 16
                                    toolTip: "View attachments"
                                    onClicked: card.row.showAttachmentsCommand.execute()
                                }
                                Item { Layout.fillWidth: !!card.row?.hasAttachment }
                            }
                        }
                    }
                }
            }

            // The editor, hiding the list while a record is edited.
            Rectangle {
                objectName: "EditorOverlay"
                anchors.fill: parent
                visible: root.viewModel.editingRecord !== null
                color: Theme.surfaceBg

                Flickable {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    contentHeight: editor.height + 4
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    MobileRecordEditor {
                        id: editor

                        y: 1
                        width: list.width
                        active: root.viewModel.editingRecord !== null
                        viewModel: root.viewModel
                        recordsBehavior: behavior
                    }
                }
            }

            ProgressBar {
                objectName: "LoadingBar"
                width: parent.width
                indeterminate: true
                visible: root.viewModel.isLoading
            }

            SavingIndicator {
                anchors.fill: parent
                isSaving: root.viewModel.isSaving
            }
        }
    }
}
