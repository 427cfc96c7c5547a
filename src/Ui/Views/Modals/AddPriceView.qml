import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One price entered by hand: a commodity, its rate in the main currency and the day it holds.
Item {
    id: root

    property AddPriceViewModel viewModel

    implicitWidth: 420
    implicitHeight: card.implicitHeight

    component FieldLabel: Label {
        font.pixelSize: 12
        color: Theme.contentMuted
    }

    Rectangle {
        id: card
        objectName: "Card"

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(420, root.width)
        implicitHeight: column.implicitHeight + 40
        color: Theme.surfaceBg
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 8

        ColumnLayout {
            id: column

            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "Add a price"
                font.pixelSize: 18
                font.weight: 600
            }
            Label {
                objectName: "DescriptionText"
                Layout.fillWidth: true
                text: "Enter a rate from a currency or holding into your main currency. It is saved to prices.journal."
                color: Theme.contentMuted
                wrapMode: Text.Wrap
            }
            FieldLabel {
                text: "Commodity"
            }
            AutoCompleteBox {
                id: commodityBox
                objectName: "CommodityBox"

                Layout.fillWidth: true
                focus: true
                populator: root.viewModel.suggestionPopulator
                text: root.viewModel.commodity
                onTextChanged: {
                    if (root.viewModel.commodity !== commodityBox.text)
                        root.viewModel.commodity = commodityBox.text;
                }
            }
            FieldLabel {
                text: "Rate"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                Label {
                    Layout.rightMargin: 8
                    Layout.alignment: Qt.AlignVCenter
                    text: "1 ="
                }
                TextField {
                    id: rateField
                    objectName: "RateField"

                    Layout.fillWidth: true
                    placeholderText: "0.00"
                    text: root.viewModel.rate
                    onTextEdited: root.viewModel.rate = rateField.text
                }
                Label {
                    objectName: "ReportingCodeText"
                    Layout.leftMargin: 8
                    Layout.alignment: Qt.AlignVCenter
                    text: root.viewModel.reportingCode
                }
            }
            FieldLabel {
                text: "As of"
            }
            TextField {
                id: dateField
                objectName: "DateField"

                Layout.fillWidth: true
                placeholderText: "yyyy-MM-dd"
                text: root.viewModel.dateText
                color: root.viewModel.isDateValid ? dateField.palette.text : Theme.destructive
                onTextEdited: root.viewModel.dateText = dateField.text
            }
            Label {
                objectName: "ErrorText"
                Layout.fillWidth: true
                visible: root.viewModel.errorMessage.length > 0
                text: root.viewModel.errorMessage
                color: Theme.destructive
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 0

                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "CancelButton"
                    Layout.rightMargin: 8
                    text: "Cancel"
                    enabled: root.viewModel.dismissCommand.canExecute
                    onClicked: root.viewModel.dismissCommand.execute()
                }
                Button {
                    objectName: "AddButton"
                    text: "Add"
                    highlighted: true
                    enabled: root.viewModel.canConfirm && !root.viewModel.isSaving
                    onClicked: root.viewModel.confirmCommand.execute()
                }
            }
        }
    }
}
