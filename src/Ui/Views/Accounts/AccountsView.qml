pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Accounts section: the asset, liability and tracking accounts with their balances, grouped.
// A table at 600 wide and above, cards below. The header adds accounts, renames, moves to another
// type, deletes and opens the selected account's records.
Item {
    id: root
    objectName: "AccountsView"

    required property AccountsViewModel viewModel

    function updateNarrow() {
        // The host clears the view model while it takes the view down.
        if (root.width > 0 && root.viewModel !== null)
            root.viewModel.isNarrow = root.width < 600;
    }

    onWidthChanged: root.updateNarrow()
    Component.onCompleted: {
        root.updateNarrow();
        if (root.viewModel !== null && root.viewModel.isAddAccountOpen)
            addPopup.open();
    }

    component IconButton: Button {
        id: iconButton

        required property string iconName
        required property string tip

        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        ToolTip.text: iconButton.tip
        ToolTip.visible: iconButton.hovered
        ToolTip.delay: 500

        background: Rectangle {
            color: iconButton.down ? Theme.overlayMedium
                                   : iconButton.hovered ? Theme.overlayLight : "transparent"
            radius: 4
        }
        contentItem: Text {
            text: MaterialIcons.glyph(iconButton.iconName)
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 20
            width: 20
            height: 20
            color: Theme.contentOnColor
            opacity: iconButton.enabled ? 1 : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component ColouredButton: Button {
        id: colouredButton

        property color fill: Theme.positive

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: colouredButton.fill
            opacity: colouredButton.enabled ? (colouredButton.down ? 0.8 : 1) : 0.5
        }
        contentItem: Text {
            text: colouredButton.text
            color: Theme.contentOnColor
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: actions.implicitHeight + 20

            RowLayout {
                id: actions

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 8

                ColouredButton {
                    id: addAccountButton
                    objectName: "AddAccountButton"

                    text: "+ Add"
                    onClicked: root.viewModel.openAddAccountCommand.execute()
                }
                IconButton {
                    objectName: "RenameButton"
                    iconName: "Pencil"
                    tip: "Rename"
                    enabled: root.viewModel.canRenameSelected
                    onClicked: root.viewModel.renameSelectedCommand.execute()
                }
                IconButton {
                    id: changeTypeButton
                    objectName: "ChangeTypeButton"
                    iconName: "TagOutline"
                    tip: "Change type"
                    enabled: root.viewModel.canRenameSelected
                    onClicked: typeMenu.open()

                    Menu {
                        id: typeMenu
                        objectName: "ChangeTypeMenu"

                        y: changeTypeButton.height

                        Instantiator {
                            model: root.viewModel.selectableAccountTypes
                            delegate: MenuItem {
                                required property var modelData

                                objectName: "TypeMenuItem"
                                text: modelData.label
                                leftPadding: 12 + 16 * modelData.indentLevel
                                enabled: root.viewModel.changeSelectedTypeCommand.canExecute
                                onTriggered: root.viewModel.changeSelectedTypeCommand.execute(modelData.type)
                            }
                            onObjectAdded: (index, object) => typeMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => typeMenu.removeItem(object)
                        }
                    }
                }
                IconButton {
                    objectName: "DeleteButton"
                    iconName: "Delete"
                    tip: "Delete"
                    enabled: root.viewModel.canDeleteSelected
                    onClicked: root.viewModel.deleteSelectedCommand.execute()
                }
                IconButton {
                    objectName: "ViewRecordsButton"
                    iconName: "TableSearch"
                    tip: "View records"
                    enabled: root.viewModel.canViewSelectedRecords
                    onClicked: root.viewModel.viewSelectedRecordsCommand.execute()
                }
                Item {
                    Layout.fillWidth: true
                }
            }

            Popup {
                id: addPopup
                objectName: "AddAccountPopup"

                parent: addAccountButton
                y: addAccountButton.height + 4
                padding: 0
                closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
                onOpened: {
                    root.viewModel.isAddAccountOpen = true;
                    nameBox.forceActiveFocus();
                }
                onClosed: root.viewModel.isAddAccountOpen = false

                background: Rectangle {
                    color: Theme.surfaceRaised
                    border.color: Theme.borderSubtle
                    border.width: 1
                    radius: 8
                }
                ColumnLayout {
                    spacing: 8

                    Item {
                        implicitWidth: 260
                        implicitHeight: 8
                    }
                    Label {
                        Layout.leftMargin: 16
                        text: "New account"
                        font.weight: Font.DemiBold
                    }
                    TextField {
                        id: nameBox
                        objectName: "NewAccountNameBox"

                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        placeholderText: "Name (e.g. Checking)"
                        text: root.viewModel.newAccountName
                        onTextEdited: root.viewModel.newAccountName = nameBox.text
                    }
                    ComboBox {
                        id: typeBox
                        objectName: "NewAccountTypeBox"

                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        model: root.viewModel.selectableAccountTypes
                        textRole: "label"
                        valueRole: "type"
                        currentIndex: {
                            const options = root.viewModel.selectableAccountTypes;
                            for (let i = 0; i < options.length; ++i) {
                                if (options[i].type === root.viewModel.newAccountType)
                                    return i;
                            }
                            return -1;
                        }
                        onActivated: root.viewModel.newAccountType = typeBox.currentValue

                        delegate: ItemDelegate {
                            required property var modelData
                            required property int index

                            objectName: "TypeOption"
                            width: typeBox.width
                            text: modelData.label
                            leftPadding: 12 + 16 * modelData.indentLevel
                            highlighted: typeBox.highlightedIndex === index
                        }
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        Layout.rightMargin: 16
                        Layout.bottomMargin: 16
                        spacing: 8

                        Button {
                            objectName: "CancelAddButton"
                            text: "Cancel"
                            onClicked: root.viewModel.cancelAddAccountCommand.execute()
                        }
                        ColouredButton {
                            objectName: "AddButton"
                            text: "Add"
                            implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
                            enabled: root.viewModel.canAddAccount
                                     && root.viewModel.addAccountCommand.canExecute
                            onClicked: root.viewModel.addAccountCommand.execute()
                        }
                    }
                }

                Connections {
                    target: root.viewModel

                    function onIsAddAccountOpenChanged() {
                        if (root.viewModel.isAddAccountOpen)
                            addPopup.open();
                        else
                            addPopup.close();
                    }
                }
            }
        }

        ErrorBar {
            objectName: "ErrorBar"
            Layout.fillWidth: true
            message: root.viewModel.errorMessage
            dismissCommand: root.viewModel.dismissErrorCommand
        }

        Rectangle {
            objectName: "DeleteBanner"
            Layout.fillWidth: true
            visible: root.viewModel.showDeleteBanner
            implicitHeight: bannerLayout.implicitHeight + 16
            color: Theme.deleteBannerBg

            RowLayout {
                id: bannerLayout

                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "DeleteBannerText"
                    Layout.fillWidth: true
                    text: root.viewModel.deleteBannerText
                    font.weight: Font.DemiBold
                    color: Theme.contentOnColor
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                }
                ColouredButton {
                    objectName: "ConfirmDeleteButton"
                    text: "Delete"
                    fill: Theme.destructive
                    enabled: root.viewModel.confirmDeleteCommand.canExecute
                    onClicked: root.viewModel.confirmDeleteCommand.execute()
                }
                Button {
                    id: cancelDeleteButton
                    objectName: "CancelDeleteButton"

                    text: "Cancel"
                    onClicked: root.viewModel.cancelDeleteCommand.execute()

                    background: Rectangle {
                        color: "transparent"
                    }
                    contentItem: Text {
                        text: cancelDeleteButton.text
                        color: Theme.contentOnColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Rectangle {
            objectName: "ColumnCaptions"
            Layout.fillWidth: true
            visible: root.viewModel.isWide
            implicitHeight: captions.implicitHeight + 12
            color: Theme.surfaceRaised

            RowLayout {
                id: captions

                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 40
                    text: "ACCOUNT"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.contentMuted
                }
                Text {
                    Layout.preferredWidth: 160
                    text: "BALANCE"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.contentMuted
                    horizontalAlignment: Text.AlignRight
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: rowList
                objectName: "RowList"

                anchors.fill: parent
                clip: true
                model: root.viewModel.flatRows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: delegate

                    required property QtObject item

                    width: rowList.width
                    height: (loader.item as Item)?.implicitHeight ?? 0

                    AccountRowLoader {
                        id: loader

                        width: delegate.width
                        row: delegate.item
                        screen: root.viewModel
                    }
                }
            }

            ProgressBar {
                objectName: "LoadingBar"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                indeterminate: true
                visible: root.viewModel.isLoading
            }
        }
    }
}
