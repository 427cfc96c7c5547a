import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The plan's actions: add a category group, rename or delete the selection, and the prices menu
// (shown only with a price fetcher and holdings in other currencies or commodities).
RowLayout {
    id: root

    required property PlanViewModel plan

    spacing: 8

    component IconButton: Button {
        id: iconButton

        required property string iconName
        required property string tip

        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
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
            font.pixelSize: 18
            color: Theme.contentOnColor
            opacity: iconButton.enabled ? 1 : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Button {
        id: addButton
        objectName: "AddGroupButton"

        Layout.alignment: Qt.AlignVCenter
        enabled: root.plan.addCategoryGroupCommand.canExecute
        onClicked: root.plan.addCategoryGroupCommand.execute()
        ToolTip.text: "Add category group"
        ToolTip.visible: addButton.hovered
        ToolTip.delay: 500

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: Theme.positive
            opacity: addButton.enabled ? (addButton.down ? 0.8 : 1) : 0.5
        }
        contentItem: RowLayout {
            spacing: 4

            Text {
                text: MaterialIcons.glyph("Plus")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 14
                color: Theme.contentOnColor
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                text: "Add"
                color: Theme.contentOnColor
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
    IconButton {
        objectName: "RenameButton"
        Layout.alignment: Qt.AlignVCenter
        iconName: "Pencil"
        tip: "Rename"
        enabled: root.plan.canRenameSelected && root.plan.renameSelectedCommand.canExecute
        onClicked: root.plan.renameSelectedCommand.execute()
    }
    IconButton {
        objectName: "DeleteButton"
        Layout.alignment: Qt.AlignVCenter
        iconName: "Delete"
        tip: "Delete"
        enabled: root.plan.canDeleteSelected && root.plan.deleteSelectedCommand.canExecute
        onClicked: root.plan.deleteSelectedCommand.execute()
    }
    IconButton {
        id: pricesButton
        objectName: "PricesButton"

        Layout.alignment: Qt.AlignVCenter
        iconName: "Cash"
        tip: "Prices"
        visible: root.plan.canFetchPrices && root.plan.currencyExposure.hasCurrencyExposures
        onClicked: pricesMenu.open()

        Menu {
            id: pricesMenu
            objectName: "PricesMenu"

            y: pricesButton.height

            MenuItem {
                objectName: "FetchPricesItem"
                text: "Fetch prices"
                enabled: root.plan.fetchPricesCommand.canExecute
                onTriggered: root.plan.fetchPricesCommand.execute()
            }
            MenuItem {
                objectName: "AddPriceItem"
                text: "Add price"
                enabled: root.plan.addPriceCommand.canExecute
                onTriggered: root.plan.addPriceCommand.execute()
            }
        }
    }
}
