pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The split editor under a register row: one line editor per split line, then the add, unsplit,
// remaining, cancel and apply controls.
Rectangle {
    id: root

    property RecordRowViewModel record

    implicitHeight: content.implicitHeight + 8
    height: implicitHeight
    color: Theme.surfaceRaised

    ColumnLayout {
        id: content

        x: 48
        y: 4
        width: root.width - 48 - 12
        spacing: 4

        Repeater {
            model: root.record ? root.record.splitLines : null

            RowLayout {
                id: line

                required property SplitLineViewModel item

                Layout.fillWidth: true
                spacing: 6

                RecordIconButton {
                    objectName: "RemoveLineButton"
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    visible: line.item.isRemovable
                    iconName: "DeleteOutline"
                    iconSize: 16
                    iconColor: Theme.destructiveLight
                    toolTip: "Delete this line"
                    onClicked: line.item.removeCommand.execute()
                }
                AutoCompleteBox {
                    objectName: "LineAccount"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: line.item.accountName
                    placeholderText: "Account or category…"
                    minimumPrefixLength: 0
                    populator: ListSuggestions { items: line.item.availableAccounts }
                    onTextChanged: if (line.item.accountName !== text) line.item.accountName = text
                }
                TextField {
                    objectName: "LineMemo"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: line.item.memo
                    placeholderText: "memo"
                    onTextEdited: line.item.memo = text
                }
                TextField {
                    objectName: "LineAmount"
                    Layout.preferredWidth: 90
                    text: line.item.amountText
                    placeholderText: "0.00"
                    horizontalAlignment: TextInput.AlignRight
                    onTextEdited: line.item.amountText = text
                }
                AutoCompleteBox {
                    objectName: "LineCurrency"
                    Layout.preferredWidth: 70
                    text: line.item.currency
                    minimumPrefixLength: 0
                    populator: ListSuggestions { items: line.item.availableCurrencies }
                    onTextChanged: if (line.item.currency !== text) line.item.currency = text
                    ToolTip.visible: hovered
                    ToolTip.text: "Commodity"
                    property bool hovered: lineCurrencyHover.hovered
                    HoverHandler { id: lineCurrencyHover }
                }
                Text {
                    Layout.preferredWidth: 80
                    text: line.item.amountDisplay
                    color: Theme.contentSecondary
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Button {
                objectName: "AddLineButton"
                text: root.record ? root.record.addLineLabel : ""
                onClicked: root.record.addSplitLineCommand.execute()
            }
            Button {
                objectName: "UnsplitButton"
                visible: root.record !== null && root.record.showUnsplit
                text: "Unsplit"
                palette.buttonText: Theme.contentSecondary
                onClicked: root.record.removeSplitCommand.execute()
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "RemainingText"
                text: root.record ? root.record.remainingText : ""
                color: root.record !== null && root.record.hasAmountRemaining ? Theme.destructive
                                                                              : Theme.contentSecondary
                verticalAlignment: Text.AlignVCenter
            }
            Button {
                objectName: "CancelSplitButton"
                text: "Cancel"
                onClicked: root.record.cancelSplitCommand.execute()
            }
            Button {
                objectName: "ApplySplitButton"
                text: "Apply"
                enabled: root.record !== null && root.record.approveSplitCommand.canExecute
                palette.button: Theme.positive
                palette.buttonText: Theme.contentOnColor
                onClicked: root.record.approveSplitCommand.execute()
            }
        }
    }
}
