import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The phone register's full-screen editor of the record being edited, made while one is. What it
// edits comes from the loader (its parent): a component a loader makes cannot reach the ids of
// the view around it.
Loader {
    property RecordsViewModel viewModel: null
    property MobileRecordsBehavior recordsBehavior: null

    sourceComponent: Rectangle {
        id: frame

        readonly property MobileRecordEditor editor: parent as MobileRecordEditor
        readonly property RecordRowViewModel record: frame.editor?.viewModel?.editingRecord ?? null

        implicitHeight: fields.implicitHeight + 16
        radius: 6
        color: Theme.surfaceRaised
        border.width: 2
        border.color: Theme.accentPrimary

        ColumnLayout {
            id: fields

            x: 12
            y: 8
            width: parent.width - 24
            spacing: 6

            DatePicker {
                objectName: "DateField"
                Layout.fillWidth: true
                dateText: frame.record ? frame.record.dateText : ""
                onDateTextChanged: {
                    if (frame.record && dateText.length > 0 && dateText !== frame.record.dateText)
                        frame.record.dateText = dateText
                }
            }
            PayeeAutoCompleteBox {
                objectName: "PayeeField"
                Layout.fillWidth: true
                text: frame.record ? frame.record.payee : ""
                populator: frame.record ? frame.record.payeePopulator : null
                minimumPrefixLength: 0
                placeholderText: "Payee"
                itemDelegate: AutoCompleteRowTemplate { }
                onTextChanged: {
                    if (frame.record && text !== frame.record.payee)
                        frame.record.payee = text
                }
            }
            AutoCompleteBox {
                objectName: "AccountField"
                Layout.fillWidth: true
                text: frame.record ? frame.record.accountName : ""
                populator: ListSuggestions { items: frame.record ? frame.record.availableAccountNames : [] }
                minimumPrefixLength: 0
                placeholderText: "Account"
                onTextChanged: {
                    if (frame.record && text !== frame.record.accountName)
                        frame.record.accountName = text
                }
            }
            AutoCompleteBox {
                objectName: "CategoryField"
                Layout.fillWidth: true
                visible: frame.record !== null && !frame.record.isTransfer
                text: frame.record ? frame.record.categoryName : ""
                populator: ListSuggestions { items: frame.record ? frame.record.availableCategoryNames : [] }
                minimumPrefixLength: 0
                placeholderText: "Category"
                onTextChanged: {
                    if (frame.record && text !== frame.record.categoryName)
                        frame.record.categoryName = text
                }
            }
            TextField {
                objectName: "AmountField"
                Layout.fillWidth: true
                text: frame.record ? frame.record.amountText : ""
                placeholderText: "Amount"
                // Handed over when the field is left, like the date: the row shows what it
                // reads formatted, which must not rewrite the field while it is typed in.
                onEditingFinished: {
                    if (frame.record && text !== frame.record.amountText)
                        frame.record.amountText = text
                }
            }
            TextField {
                objectName: "MemoField"
                Layout.fillWidth: true
                text: frame.record ? frame.record.memo : ""
                placeholderText: "Memo"
                onTextEdited: frame.record.memo = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Button {
                    objectName: "CancelButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    topPadding: 10
                    bottomPadding: 10
                    text: "Cancel"
                    onClicked: frame.editor.recordsBehavior.cancel()
                }
                Button {
                    objectName: "SaveButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    topPadding: 14
                    bottomPadding: 14
                    text: "Save"
                    palette.button: Theme.positive
                    palette.buttonText: Theme.contentOnColor
                    onClicked: frame.editor.recordsBehavior.save()
                }
            }
        }
    }
}
