import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The bank-file import page: the account the file belongs to, the CSV delimiter, date format and
// column map (or the OFX file's line), Invert Amounts, and Review (or Create Journal for a new
// journal). Once the rows are read the import review covers the whole page.
//
// Enter goes next from anywhere on the page while no review is open, nothing is loading, the
// command can run and the account box's suggestions are closed; inside the review Enter is the
// review's own.
Item {
    id: root
    objectName: "BankFileImportView"

    required property BankFileImportViewModel viewModel

    readonly property bool compact: root.width > 0 && root.width < 600

    focus: true

    // The account box gets the keys once a file has been picked, so typing names the account.
    function focusAccountBox() {
        accountBox.textField.forceActiveFocus();
    }
    Connections {
        target: root.viewModel
        function onFilePathChanged() {
            if (root.viewModel.filePath.length > 0)
                Qt.callLater(root.focusAccountBox); // qmllint disable type
        }
    }

    // Goes next when the page may; true when it did.
    function goNextByKey() {
        const vm = root.viewModel;
        if (vm === null || vm.isReviewOpen || vm.isLoading || !vm.canGoNext
                || !vm.goNextCommand.canExecute)
            return false;
        if (accountBox.isDropDownOpen)
            return false;
        vm.goNextCommand.execute();
        return true;
    }

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return;
        if (root.goNextByKey())
            event.accepted = true;
    }

    component Card: Rectangle {
        default property alias content: cardContent.data

        Layout.fillWidth: true
        implicitHeight: cardContent.implicitHeight + 48
        color: Theme.overlayLight
        radius: 8

        ColumnLayout {
            id: cardContent

            anchors.fill: parent
            anchors.margins: 24
            spacing: 16
        }
    }

    component FieldLabel: Label {
        property bool compact: false

        Layout.preferredWidth: compact ? 96 : 140
        Layout.alignment: Qt.AlignVCenter
        color: Theme.contentPrimary
    }

    // A drop-down of the page: Enter on a closed one goes next as it does elsewhere on the page
    // (a combo box keeps Enter for itself); on an open one it picks the row.
    component PageChoice: ComboBox {
        id: choice

        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return;
            if (!choice.popup.visible && root.goNextByKey())
                event.accepted = true;
        }
    }

    // Narrow pages shrink the choices rather than cut them off.
    component ColumnChoice: PageChoice {
        Layout.fillWidth: true
        Layout.preferredWidth: 80
        Layout.columnSpan: 3
    }

    // ---- the wizard page ----

    Rectangle {
        anchors.fill: parent
        visible: !root.viewModel.isReviewOpen
        color: Theme.surfaceBg

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ViewHeader {
                objectName: "BankFileImportViewHeader"
                Layout.fillWidth: true
                implicitHeight: root.compact ? 56 : 70

                Label {
                    anchors.centerIn: parent
                    text: "Import from CSV or OFX"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.contentOnColor
                }
            }

            Rectangle {
                objectName: "BankFileImportError"
                Layout.fillWidth: true
                visible: root.viewModel.errorMessage.length > 0
                implicitHeight: errorText.implicitHeight + 16
                color: Theme.destructive

                Label {
                    id: errorText

                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: root.viewModel.errorMessage
                    color: Theme.contentOnColor
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ScrollView {
                    id: scroller

                    anchors.fill: parent
                    anchors.margins: 24
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    ColumnLayout {
                        width: Math.min(700, scroller.availableWidth)
                        x: (scroller.availableWidth - width) / 2
                        spacing: 16

                        Item { implicitHeight: 8 }

                        Card {
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 4

                                FieldLabel {
                                    compact: root.compact
                                    text: "Account"
                                    font.weight: Font.DemiBold
                                }
                                AutoCompleteBox {
                                    id: accountBox

                                    objectName: "AccountAutoComplete"
                                    Layout.fillWidth: true
                                    minimumPrefixLength: 0
                                    placeholderText: "Account path (e.g. Assets:Checking)..."
                                    text: root.viewModel.defaultAccount
                                    populator: ListSuggestions {
                                        items: root.viewModel.availableAccountNames
                                    }
                                    onTextChanged: {
                                        if (root.viewModel.defaultAccount !== text)
                                            root.viewModel.defaultAccount = text;
                                    }
                                    onItemChosen: item => {
                                        const path = AutoCompleteItems.textOf(item);
                                        root.viewModel.defaultAccount = path;
                                        root.viewModel.onAccountConfirmed(path);
                                        Qt.callLater(root.focusAccountBox); // qmllint disable type
                                    }
                                }
                            }
                        }

                        Label {
                            objectName: "OfxLine"
                            Layout.alignment: Qt.AlignHCenter
                            visible: root.viewModel.importFileType === 1
                            opacity: 0.7
                            color: Theme.contentPrimary
                            text: root.viewModel.totalRowCount + "  transactions from  "
                                  + root.viewModel.ofxAccountIdShown
                        }

                        ColumnLayout {
                            objectName: "SettingsStack"
                            Layout.fillWidth: true
                            spacing: 16
                            enabled: root.viewModel.hasAccount

                            Card {
                                objectName: "CsvCard"
                                visible: root.viewModel.importFileType === 0

                                RowLayout {
                                    Layout.fillWidth: true
                                    FieldLabel { compact: root.compact; text: "Delimiter" }
                                    PageChoice {
                                        objectName: "DelimiterChoice"
                                        Layout.preferredWidth: 120
                                        model: ["Comma (,)", "Semicolon (;)", "Tab"]
                                        currentIndex: root.viewModel.selectedDelimiterIndex
                                        onActivated: index => root.viewModel.selectedDelimiterIndex = index
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: Theme.borderSubtle
                                }
                                Label {
                                    text: "Column Map"
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: Theme.contentPrimary
                                    Layout.bottomMargin: 8
                                }
                                GridLayout {
                                    objectName: "ColumnMap"
                                    Layout.fillWidth: true
                                    columns: 4
                                    rowSpacing: 8
                                    columnSpacing: 8

                                    FieldLabel { compact: root.compact; text: "Date *" }
                                    ColumnChoice {
                                        objectName: "DateColumnChoice"
                                        Layout.columnSpan: 1
                                        model: root.viewModel.availableColumns
                                        currentIndex: root.viewModel.selectedDateColumn
                                        onActivated: index => root.viewModel.selectedDateColumn = index
                                    }
                                    Label {
                                        // No room for it beside the format on a phone; the cell
                                        // stays so the grid keeps its rows.
                                        Layout.preferredWidth: root.compact ? 0 : implicitWidth
                                        text: root.compact ? "" : "Format:"
                                        color: Theme.contentPrimary
                                    }
                                    TextField {
                                        objectName: "DateFormatBox"
                                        Layout.preferredWidth: 100
                                        text: root.viewModel.dateFormat
                                        onTextEdited: root.viewModel.dateFormat = text
                                    }

                                    FieldLabel { compact: root.compact; text: "Description *" }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "DescriptionColumnChoice"
                                        currentIndex: root.viewModel.selectedDescriptionColumn
                                        onActivated: index => root.viewModel.selectedDescriptionColumn = index
                                    }

                                    FieldLabel {
                                        compact: root.compact
                                        text: "Amount *"
                                        visible: !root.viewModel.useSplitAmounts
                                    }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "AmountColumnChoice"
                                        visible: !root.viewModel.useSplitAmounts
                                        currentIndex: root.viewModel.selectedAmountColumn
                                        onActivated: index => root.viewModel.selectedAmountColumn = index
                                    }

                                    FieldLabel { compact: root.compact; text: "Amount Type" }
                                    Flow {
                                        Layout.fillWidth: true
                                        Layout.columnSpan: 3
                                        spacing: 16

                                        RadioButton {
                                            objectName: "SingleAmountChoice"
                                            text: "Single Amount"
                                            checked: !root.viewModel.useSplitAmounts
                                            onToggled: if (checked) root.viewModel.useSplitAmounts = false
                                        }
                                        RadioButton {
                                            objectName: "SplitAmountChoice"
                                            text: "Inflow/Outflow"
                                            checked: root.viewModel.useSplitAmounts
                                            onToggled: if (checked) root.viewModel.useSplitAmounts = true
                                        }
                                    }

                                    FieldLabel {
                                        compact: root.compact
                                        text: "Inflow/Credit"
                                        visible: root.viewModel.useSplitAmounts
                                    }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "InflowColumnChoice"
                                        visible: root.viewModel.useSplitAmounts
                                        currentIndex: root.viewModel.selectedInflowColumn
                                        onActivated: index => root.viewModel.selectedInflowColumn = index
                                    }

                                    FieldLabel {
                                        compact: root.compact
                                        text: "Outflow/Debit"
                                        visible: root.viewModel.useSplitAmounts
                                    }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "OutflowColumnChoice"
                                        visible: root.viewModel.useSplitAmounts
                                        currentIndex: root.viewModel.selectedOutflowColumn
                                        onActivated: index => root.viewModel.selectedOutflowColumn = index
                                    }

                                    FieldLabel { compact: root.compact; text: "Category" }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "CategoryColumnChoice"
                                        currentIndex: root.viewModel.selectedCategoryColumn
                                        onActivated: index => root.viewModel.selectedCategoryColumn = index
                                    }

                                    FieldLabel { compact: root.compact; text: "Balance" }
                                    ColumnChoice {
                                        model: root.viewModel.availableColumns
                                        objectName: "BalanceColumnChoice"
                                        currentIndex: root.viewModel.selectedBalanceColumn
                                        onActivated: index => root.viewModel.selectedBalanceColumn = index
                                    }
                                }
                                Label {
                                    Layout.alignment: Qt.AlignRight
                                    text: "* required"
                                    font.pixelSize: 11
                                    color: Theme.contentSecondary
                                }
                            }

                            Card {
                                objectName: "InvertCard"

                                RowLayout {
                                    Layout.fillWidth: true
                                    FieldLabel {
                                        compact: root.compact
                                        text: "Invert Amounts"
                                        ToolTip.visible: invertHover.hovered
                                        ToolTip.text: "Use if expenses are greater than zero"
                                        ToolTip.delay: 500

                                        HoverHandler {
                                            id: invertHover
                                        }
                                    }
                                    CheckBox {
                                        objectName: "InvertAmountsBox"
                                        checked: root.viewModel.invertAmounts
                                        onToggled: root.viewModel.invertAmounts = checked
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                            }
                        }

                        Item { implicitHeight: 8 }
                    }
                }

                Rectangle {
                    objectName: "LoadingOverlay"
                    anchors.fill: parent
                    visible: root.viewModel.isLoading
                    color: Theme.overlayHeavy

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.AllButtons
                    }

                    Column {
                        anchors.centerIn: parent
                        spacing: 8

                        ProgressBar {
                            width: 100
                            indeterminate: true
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Loading..."
                            color: Theme.contentOnColor
                        }
                    }
                }
            }

            Rectangle {
                objectName: "BankFileImportFooter"
                Layout.fillWidth: true
                visible: root.viewModel.errorMessage.length === 0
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
                        id: goNextButton

                        objectName: root.viewModel.isNewJournalMode ? "CreateJournalButton"
                                                                     : "ReviewButton"
                        Layout.minimumWidth: 160
                        enabled: root.viewModel.canGoNext && root.viewModel.goNextCommand.canExecute
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 10
                        bottomPadding: 10
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        onClicked: root.viewModel.goNextCommand.execute()

                        background: Rectangle {
                            radius: 4
                            color: Theme.positive
                            opacity: goNextButton.enabled ? 1.0 : 0.5
                        }
                        contentItem: RowLayout {
                            spacing: 4

                            Label {
                                Layout.alignment: Qt.AlignVCenter | Qt.AlignHCenter
                                Layout.fillWidth: !root.viewModel.isNewJournalMode ? false : true
                                horizontalAlignment: Text.AlignHCenter
                                text: root.viewModel.isNewJournalMode ? "Create Journal" : "Review"
                                font: goNextButton.font
                                color: Theme.contentOnColor
                            }
                            Label {
                                Layout.alignment: Qt.AlignVCenter
                                visible: !root.viewModel.isNewJournalMode
                                text: "▶"
                                font.pixelSize: 10
                                color: Theme.contentOnColor
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- the review, over the whole page ----

    Rectangle {
        objectName: "ReviewPanel"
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
