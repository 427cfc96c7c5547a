pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The import review: one account's reconciled rows at a time, grouped by day, week or month,
// with the account picker, the grouping and tolerance, the counters and balance bars, the
// offered rule, the raw data the importer worked from, and Back, Cancel and Next or Apply.
//
// The content is never narrower than 900: on a narrower page it scrolls sideways. The rows are
// one virtualised list (periods, batch dividers and rows flattened by ReviewListModel), so a long
// import scrolls smoothly and a toggled choice redraws only what changed.
//
// Enter goes on (next account or apply) unless a text field has the focus, the import is being
// applied or the command cannot run. A press that no control takes disarms Cancel.
Item {
    id: root
    objectName: "ImportReviewRoot"

    required property ImportReviewViewModel viewModel

    readonly property real minimumContentWidth: 900
    property bool rowsOverflow: false

    function updateRowsOverflow() {
        root.rowsOverflow = rowsList.contentHeight > rowsList.height + 0.5;
    }

    focus: true

    // The page takes the keys whenever it is given a review, so Enter works without a click.
    function takeFocus() {
        root.forceActiveFocus();
    }
    onViewModelChanged: Qt.callLater(root.takeFocus) // qmllint disable type
    Component.onCompleted: Qt.callLater(root.takeFocus) // qmllint disable type

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return;
        const vm = root.viewModel;
        if (vm === null || vm.isApplying || !vm.nextOrApplyCommand.canExecute)
            return;
        // The key belongs to the text field that has the focus.
        if (ReviewFormat.isTextField(root.Window.activeFocusItem))
            return;
        event.accepted = true;
        vm.nextOrApplyCommand.execute();
    }

    ReviewGrid {
        id: reviewGrid

        width: rowsList.width
        bankAmountWidth: root.viewModel ? root.viewModel.bankAmountColumnWidth : 0
        bankBalanceWidth: root.viewModel ? root.viewModel.bankBalanceColumnWidth : 0
        diffWidth: root.viewModel ? root.viewModel.diffColumnWidth : 0
        categoryShares: root.viewModel ? ReviewFormat.starShares(root.viewModel.categoryColumnWidth)
                                       : 1
    }

    ReviewPageStyle {
        id: reviewStyle
    }

    ReviewListModel {
        id: listModel
        review: root.viewModel
    }

    // ---- shared looks ----

    component Separator: Rectangle {
        implicitWidth: 1
        implicitHeight: 20
        color: Theme.borderSubtle
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.alignment: Qt.AlignVCenter
    }

    component OutlineButton: Button {
        id: outline

        property color fill: "transparent"
        property color ink: Theme.contentFaded

        leftPadding: 12
        rightPadding: 12
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 12
        hoverEnabled: true
        contentItem: Text {
            text: outline.text
            font: outline.font
            color: outline.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: outline.fill
            border.color: Theme.borderSubtle
            border.width: 1
            radius: 3

            FocusRing {
                objectName: "FocusRing"
                shown: outline.visualFocus
                overAccent: outline.fill.a > 0
            }
        }
    }

    component SegmentButton: Button {
        id: segment

        required property int period
        property bool last: false
        readonly property bool active: root.viewModel.selectedPeriod === segment.period

        leftPadding: 10
        rightPadding: 10
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 12
        hoverEnabled: true
        onClicked: root.viewModel.setPeriodCommand.execute(segment.period)
        contentItem: Text {
            text: segment.text
            font: segment.font
            color: segment.active ? Theme.contentOnColor : Theme.contentFaded
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: segment.active ? Theme.accentPrimary
                                  : segment.hovered ? Theme.controlBg : "transparent"
            // The segments share their inner edges: each draws its left one, the last also its right.
            Rectangle {
                width: 1
                height: parent.height
                color: Theme.borderSubtle
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }
            Rectangle {
                y: parent.height - 1
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }
            Rectangle {
                visible: segment.last
                x: parent.width - 1
                width: 1
                height: parent.height
                color: Theme.borderSubtle
            }
            FocusRing {
                objectName: "FocusRing"
                shown: segment.visualFocus
                overAccent: segment.active
            }
        }
    }

    component LinkButton: AbstractButton {
        id: link

        padding: 0
        font.pixelSize: 12
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        contentItem: Text {
            text: link.text
            font: link.font
            color: Theme.accentPrimary
        }
        background: Item {
            FocusRing {
                objectName: "FocusRing"
                anchors.margins: -3
                shown: link.visualFocus
            }
        }
    }

    component ToolCheck: CheckBox {
        id: check

        leftPadding: 4
        rightPadding: 4
        topPadding: 0
        bottomPadding: 0
        font.pixelSize: 12
        contentItem: Text {
            leftPadding: check.indicator.width + check.spacing
            text: check.text
            font: check.font
            color: Theme.contentFaded
            verticalAlignment: Text.AlignVCenter
        }
    }

    component StatusBar: Rectangle {
        default property alias content: barRow.data

        width: parent ? parent.width : 0
        implicitHeight: barRow.implicitHeight + 16

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.borderSubtle
        }
        RowLayout {
            id: barRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 8
        }
    }

    component AlertIcon: Text {
        text: MaterialIcons.glyph("AlertOutline")
        font.family: MaterialIcons.fontFamily
        font.pixelSize: 16
        color: Theme.warning
        Layout.alignment: Qt.AlignTop
    }

    component Counter: RowLayout {
        required property int count
        required property string label

        spacing: 4
        Text {
            objectName: "CounterNumber"
            text: parent.count
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.contentPrimary
        }
        Text {
            text: parent.label
            font.pixelSize: 12
            color: Theme.contentFaded
        }
    }

    component HeaderLabel: Text {
        property bool rightAligned: false

        anchors.fill: parent
        leftPadding: rightAligned ? 0 : 6
        rightPadding: 6
        horizontalAlignment: rightAligned ? Text.AlignRight : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.5
        color: Theme.contentFaded
        elide: Text.ElideRight
    }

    // ---- the page ----

    Flickable {
        id: outerScroll
        objectName: "OuterScroll"

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: sideways.visible ? sideways.top : parent.bottom
        clip: true
        // Sideways only through the scroll bar: presses belong to the page's controls.
        interactive: false
        contentWidth: Math.max(root.minimumContentWidth, outerScroll.width)
        contentHeight: outerScroll.height
        ScrollBar.horizontal: sideways

        ColumnLayout {
            id: page
            objectName: "PageContent"

            width: outerScroll.contentWidth
            height: outerScroll.height
            spacing: 0

            // A press that no control inside the page takes disarms Cancel.
            TapHandler {
                onPressedChanged: {
                    if (pressed && root.viewModel && root.viewModel.isCancelArmed)
                        root.viewModel.isCancelArmed = false;
                }
            }

            ViewHeader {
                id: header
                objectName: "Screenshot_HeaderRoot"

                Layout.fillWidth: true
                implicitHeight: 70

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8

                    Text {
                        text: "Import Review"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: header.headerPalette.windowText
                        Layout.alignment: Qt.AlignVCenter
                    }
                    AutoCompleteBox {
                        id: accountPicker
                        objectName: "AccountPicker"

                        placeholderText: "Account..."
                        minimumPrefixLength: 0
                        textField.font.pixelSize: 13
                        populator: ListSuggestions {
                            items: root.viewModel.availableAccountNames
                        }
                        Layout.minimumWidth: 200
                        Layout.maximumWidth: 350
                        Layout.preferredWidth: 280
                        Layout.alignment: Qt.AlignVCenter
                        Component.onCompleted: accountPicker.text = root.viewModel.accountPath
                        // Choosing an account switches at once; a typed path when the box is left.
                        onItemChosen: item => root.viewModel.accountPath = AutoCompleteItems.textOf(item)
                        onActiveFocusChanged: {
                            if (!activeFocus && accountPicker.text !== root.viewModel.accountPath)
                                root.viewModel.accountPath = accountPicker.text;
                        }
                        Connections {
                            target: root.viewModel
                            function onAccountPathChanged() {
                                if (accountPicker.text !== root.viewModel.accountPath)
                                    accountPicker.text = root.viewModel.accountPath;
                            }
                        }
                    }
                    Rectangle {
                        objectName: "NewAccountBadge"

                        visible: root.viewModel.isNewAccount
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: 4
                        color: Theme.accentPrimary
                        Layout.alignment: Qt.AlignVCenter

                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: "new"
                            font.pixelSize: 11
                            color: Theme.contentOnColor
                        }
                        HoverHandler {
                            id: badgeHover
                        }
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.text: "The account " + root.viewModel.accountPath + " will be created"
                        ToolTip.delay: 500
                    }
                    Text {
                        objectName: "AccountCounter"
                        text: "Account " + root.viewModel.currentAccountNumber + " of "
                              + root.viewModel.totalAccounts
                        font.pixelSize: 12
                        color: header.headerPalette.placeholderText
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            Rectangle {
                objectName: "Screenshot_ToolbarRoot"

                Layout.fillWidth: true
                implicitHeight: toolbar.implicitHeight + 12
                color: Theme.surfaceRaised
                clip: true

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.borderSubtle
                }

                RowLayout {
                    id: toolbar

                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    Text {
                        text: "Period:"
                        font.pixelSize: 12
                        color: Theme.contentFaded
                    }
                    Row {
                        SegmentButton {
                            objectName: "DayButton"
                            text: "Day"
                            period: 0
                        }
                        SegmentButton {
                            objectName: "WeekButton"
                            text: "Week"
                            period: 1
                        }
                        SegmentButton {
                            objectName: "MonthButton"
                            text: "Month"
                            period: 2
                            last: true
                        }
                    }
                    Separator {}
                    Text {
                        text: "Tolerance:"
                        font.pixelSize: 12
                        color: Theme.contentFaded
                        HoverHandler {
                            id: toleranceHover
                        }
                        ToolTip.visible: toleranceHover.hovered
                        ToolTip.text: "How many days apart a bank record and an existing record can be and still be considered a match. Increase if your bank reports records on different dates than you entered them."
                        ToolTip.delay: 500
                    }
                    RowLayout {
                        spacing: 4
                        Text {
                            objectName: "ToleranceText"
                            text: root.viewModel.fuzzyMatchDaysLabel
                            font.pixelSize: 12
                            color: Theme.contentPrimary
                        }
                        OutlineButton {
                            objectName: "DecreaseToleranceButton"
                            text: "−"
                            leftPadding: 10
                            rightPadding: 10
                            onClicked: root.viewModel.decreaseFuzzyDaysCommand.execute()
                        }
                        OutlineButton {
                            objectName: "IncreaseToleranceButton"
                            text: "+"
                            leftPadding: 10
                            rightPadding: 10
                            onClicked: root.viewModel.increaseFuzzyDaysCommand.execute()
                        }
                    }
                    Separator {}
                    ToolCheck {
                        objectName: "AcceptAllCheck"
                        text: "Accept All"
                        checked: root.viewModel.isAllAccepted
                        onToggled: root.viewModel.isAllAccepted = checked
                    }
                    Separator {}
                    ToolCheck {
                        objectName: "ApplyRulesCheck"
                        text: "Apply Rules"
                        checked: root.viewModel.applyRules
                        // The tick follows the review; a click asks it to switch.
                        nextCheckState: function () {
                            return checkState;
                        }
                        onClicked: root.viewModel.toggleApplyRulesCommand.execute()
                        ToolTip.visible: hovered
                        ToolTip.text: "Preview automation rules on imported records."
                        ToolTip.delay: 500
                    }
                    Separator {}
                    ToolCheck {
                        objectName: "MatchTransfersCheck"
                        text: "Match Transfers"
                        checked: root.viewModel.matchTransfers
                        onToggled: root.viewModel.matchTransfers = checked
                        ToolTip.visible: hovered
                        ToolTip.text: root.viewModel.matchTransfersTooltip
                        ToolTip.delay: 500
                    }
                    LinkButton {
                        objectName: "EditRulesButton"
                        visible: root.viewModel.applyRules
                        text: "Edit Rules..."
                        onClicked: root.viewModel.editRulesCommand.execute()
                    }
                    Separator {
                        visible: root.viewModel.hasRawData
                    }
                    OutlineButton {
                        objectName: "ViewDataButton"
                        visible: root.viewModel.hasRawData
                        text: "View Data"
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        fill: root.viewModel.isRawDataVisible ? Theme.accentPrimary : "transparent"
                        ink: root.viewModel.isRawDataVisible ? Theme.contentOnColor
                                                             : Theme.contentFaded
                        onClicked: root.viewModel.toggleRawDataCommand.execute()
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }

            // Counters, status bars, column headers and rows; the raw data covers them all.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    Rectangle {
                        objectName: "Screenshot_SummaryBarRoot"

                        visible: !root.viewModel.isRawDataVisible
                        Layout.fillWidth: true
                        implicitHeight: counters.implicitHeight + 16
                        color: Theme.surfaceBg

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: Theme.borderSubtle
                        }
                        RowLayout {
                            id: counters
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 20

                            Counter {
                                objectName: "MatchedCounter"
                                count: root.viewModel.matchedCount
                                label: "matched"
                            }
                            Counter {
                                objectName: "NewCounter"
                                count: root.viewModel.newCount
                                label: "new from bank"
                            }
                            Counter {
                                objectName: "ConflictCounter"
                                count: root.viewModel.conflictCount
                                label: "conflicts"
                            }
                            Counter {
                                objectName: "UpdatedCounter"
                                visible: root.viewModel.statusChangedCount !== 0
                                count: root.viewModel.statusChangedCount
                                label: "updated"
                            }
                        }
                    }

                    // Columns rather than layouts: they shrink at once when a bar hides.
                    Column {
                        objectName: "Screenshot_StatusBarRoot"

                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight

                        StatusBar {
                            objectName: "WarningBar"
                            visible: (root.viewModel.warningMessage || "") !== ""
                            color: Theme.warningBgTint
                            AlertIcon {}
                            Text {
                                text: root.viewModel.warningMessage
                                font.pixelSize: 13
                                color: Theme.warning
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                        StatusBar {
                            objectName: "DiscrepancyBar"
                            visible: root.viewModel.hasDiscrepancy
                            color: Theme.warningBgTint
                            AlertIcon {}
                            Text {
                                objectName: "DiscrepancyText"
                                text: "Balances diverge. Discrepancy: " + " "
                                      + ReviewFormat.number(root.viewModel.finalDiff)
                                font.pixelSize: 13
                                color: Theme.warning
                                Layout.fillWidth: true
                            }
                        }
                        StatusBar {
                            objectName: "ReconciledBar"
                            visible: !root.viewModel.isBalanceInferred && !root.viewModel.hasDiscrepancy
                            color: Theme.positiveBgTint
                            Text {
                                text: "✓"
                                font.pixelSize: 14
                                color: Theme.positive
                            }
                            Text {
                                text: "All balances reconciled"
                                font.pixelSize: 13
                                color: Theme.positive
                                Layout.fillWidth: true
                            }
                        }
                        RuleSuggestionCard {
                            objectName: "RuleSuggestionCard"
                            visible: root.viewModel.hasRuleSuggestion
                            suggestion: root.viewModel.ruleSuggestion
                            width: parent.width
                        }
                    }

                    // Column headers, kept clear of the rows' scroll bar so they stand over them.
                    Column {
                        objectName: "Screenshot_ColumnHeadersRoot"

                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        Layout.rightMargin: rowsScrollBar.visible ? rowsScrollBar.width : 0

                        Rectangle {
                            objectName: "ColumnGroupRow"

                            visible: root.viewModel.hasRunningBalance
                            width: parent.width
                            implicitHeight: 20
                            color: Theme.surfaceBg

                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: Theme.borderSubtle
                            }
                            ReviewCell {
                                grid: reviewGrid
                                column: 6
                                lastColumn: 7
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.bottomMargin: 1
                                    color: "transparent"
                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        height: 2
                                        color: Theme.borderSubtle
                                    }
                                    HeaderLabel {
                                        text: "AMOUNT"
                                        horizontalAlignment: Text.AlignHCenter
                                    }
                                }
                            }
                            ReviewCell {
                                grid: reviewGrid
                                column: 8
                                lastColumn: 10
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.bottomMargin: 1
                                    color: "transparent"
                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        height: 2
                                        color: Theme.borderSubtle
                                    }
                                    HeaderLabel {
                                        text: "BALANCE"
                                        horizontalAlignment: Text.AlignHCenter
                                    }
                                }
                            }
                            ReviewAccentMark {
                                grid: reviewGrid
                            }
                        }

                        Rectangle {
                            objectName: "ColumnLabelRow"

                            width: parent.width
                            implicitHeight: 27
                            color: Theme.surfaceBg

                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: Theme.borderSubtle
                            }
                            Item {
                                anchors.fill: parent
                                anchors.bottomMargin: 1

                                ReviewCell {
                                    grid: reviewGrid
                                    column: 2
                                    HeaderLabel {
                                        text: "DATE"
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 3
                                    HeaderLabel {
                                        text: "PAYEE"
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 4
                                    HeaderLabel {
                                        text: "MEMO"
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 5
                                    HeaderLabel {
                                        text: "CATEGORY"
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 6
                                    HeaderLabel {
                                        objectName: "BankAmountHeader"
                                        visible: root.viewModel.hasRunningBalance
                                        text: "BANK"
                                        rightAligned: true
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 7
                                    HeaderLabel {
                                        objectName: "AmountHeader"
                                        text: root.viewModel.amountColumnHeader
                                        rightAligned: true
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 8
                                    HeaderLabel {
                                        objectName: "BankBalanceHeader"
                                        visible: root.viewModel.hasRunningBalance
                                        text: "BANK"
                                        rightAligned: true
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 9
                                    HeaderLabel {
                                        objectName: "BalanceHeader"
                                        text: root.viewModel.balanceColumnHeader
                                        rightAligned: true
                                    }
                                }
                                ReviewCell {
                                    objectName: "DiffCell"
                                    grid: reviewGrid
                                    column: 10
                                    HeaderLabel {
                                        objectName: "DiffHeader"
                                        visible: root.viewModel.hasRunningBalance
                                        text: "DIFF"
                                        rightAligned: true
                                        color: Theme.accentPrimary
                                    }
                                }
                                ReviewCell {
                                    grid: reviewGrid
                                    column: 11
                                    HeaderLabel {
                                        text: "ACCEPT"
                                        leftPadding: 4
                                        rightPadding: 4
                                        horizontalAlignment: Text.AlignHCenter
                                    }
                                }
                                ReviewAccentMark {
                                    grid: reviewGrid
                                }
                            }
                        }
                    }

                    Item {
                        objectName: "DataArea"

                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Text {
                            objectName: "EmptyText"
                            anchors.centerIn: parent
                            visible: root.viewModel.isEmpty
                            text: "No transactions found for this account."
                            font.pixelSize: 14
                            color: Theme.contentFaded
                            horizontalAlignment: Text.AlignHCenter
                        }

                        ListView {
                            id: rowsList
                            objectName: "DataScroll"

                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            width: parent.width - (rowsScrollBar.visible ? rowsScrollBar.width : 0)
                            visible: !root.viewModel.isEmpty
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: listModel
                            ScrollBar.vertical: rowsScrollBar
                            // Whether the rows need the scroll bar, worked out after the layout
                            // settles: the bar's room narrows the rows, which may change the
                            // list's estimate of its height.
                            onContentHeightChanged: Qt.callLater(root.updateRowsOverflow) // qmllint disable type
                            onHeightChanged: Qt.callLater(root.updateRowsOverflow) // qmllint disable type

                            delegate: ReviewListEntry {
                                width: rowsList.width
                                review: root.viewModel
                                grid: reviewGrid
                                pageStyle: reviewStyle
                                editEndedByKey: root.takeFocus
                            }
                        }

                        ScrollBar {
                            id: rowsScrollBar
                            objectName: "RowsScrollBar"

                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            orientation: Qt.Vertical
                            visible: rowsList.visible && root.rowsOverflow
                            policy: ScrollBar.AlwaysOn
                        }
                    }
                }

                // The raw data the importer worked from, over the counters, bars and rows.
                Rectangle {
                    objectName: "RawDataPanel"

                    anchors.fill: parent
                    visible: root.viewModel.isRawDataVisible
                    color: Theme.surfaceBg

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(tabStrip.implicitHeight,
                                                     saveRow.implicitHeight) + 12
                            color: Theme.surfaceRaised

                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: Theme.borderSubtle
                            }
                            Row {
                                id: tabStrip
                                objectName: "RawDataTabs"

                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 1
                                spacing: 0

                                Repeater {
                                    model: root.viewModel.rawDataTabNames
                                    delegate: AbstractButton {
                                        id: tab
                                        objectName: "RawDataTab"

                                        required property string modelData
                                        required property int index
                                        readonly property bool selected: root.viewModel.selectedRawDataTab
                                                                         === tab.modelData

                                        text: tab.modelData
                                        leftPadding: 8
                                        rightPadding: 8
                                        topPadding: 4
                                        bottomPadding: 4
                                        font.pixelSize: 12
                                        onClicked: root.viewModel.selectRawDataTabCommand.execute(tab.index)
                                        HoverHandler {
                                            cursorShape: Qt.PointingHandCursor
                                        }
                                        contentItem: Text {
                                            text: tab.text
                                            font: tab.font
                                            color: tab.selected ? Theme.contentPrimary
                                                                : Theme.contentFaded
                                        }
                                        background: Rectangle {
                                            color: tab.selected ? Theme.surfaceBg : "transparent"
                                            radius: 4
                                            // Rounded at the top only.
                                            Rectangle {
                                                anchors.left: parent.left
                                                anchors.right: parent.right
                                                anchors.bottom: parent.bottom
                                                height: 4
                                                color: parent.color
                                            }
                                            FocusRing {
                                                objectName: "FocusRing"
                                                shown: tab.visualFocus
                                            }
                                        }
                                    }
                                }
                            }
                            RowLayout {
                                id: saveRow

                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8

                                Text {
                                    objectName: "RawDataSaveMessage"
                                    visible: (root.viewModel.rawDataSaveMessage || "") !== ""
                                    text: root.viewModel.rawDataSaveMessage
                                    font.pixelSize: 12
                                    color: Theme.positive
                                }
                                LinkButton {
                                    objectName: "SaveRawDataButton"
                                    text: "Save to Disk"
                                    onClicked: root.viewModel.saveRawDataCommand.execute()
                                }
                            }
                        }

                        ScrollView {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            TextArea {
                                objectName: "RawDataText"
                                text: root.viewModel.rawDataText
                                readOnly: true
                                selectByMouse: true
                                padding: 16
                                font.family: ReviewFormat.monospaceFamily
                                font.pixelSize: 12
                                color: Theme.contentPrimary
                                background: null
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "Screenshot_ActionBarRoot"

                Layout.fillWidth: true
                implicitHeight: actions.implicitHeight + 20
                color: Theme.surfaceRaised

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: 1
                    color: Theme.borderSubtle
                }
                RowLayout {
                    id: actions

                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    Text {
                        objectName: "ErrorText"
                        visible: (root.viewModel.errorMessage || "") !== ""
                        text: root.viewModel.errorMessage
                        font.pixelSize: 12
                        color: Theme.destructive
                    }
                    OutlineButton {
                        objectName: "BackButton"
                        visible: root.viewModel.canGoBack
                        text: "◀ Back"
                        onClicked: root.viewModel.goBackCommand.execute()
                    }
                    OutlineButton {
                        objectName: "CancelButton"

                        // The first press arms; the second closes the review.
                        readonly property bool armed: root.viewModel.isCancelArmed

                        text: "Cancel"
                        fill: armed ? Theme.destructive : "transparent"
                        ink: armed ? Theme.contentOnColor : Theme.contentFaded
                        onClicked: root.viewModel.cancelCommand.execute()
                    }
                    Button {
                        id: goOn
                        objectName: "NextOrApplyButton"

                        text: root.viewModel.nextButtonText
                        enabled: !root.viewModel.isApplying
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 10
                        bottomPadding: 10
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        Layout.minimumWidth: 160
                        onClicked: root.viewModel.nextOrApplyCommand.execute()
                        contentItem: Text {
                            text: goOn.text
                            font: goOn.font
                            color: Theme.contentOnColor
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            color: Theme.positive
                            opacity: goOn.enabled ? 1 : 0.5
                            radius: 4

                            FocusRing {
                                objectName: "FocusRing"
                                shown: goOn.visualFocus
                                overAccent: true
                            }
                        }
                    }
                    ProgressBar {
                        objectName: "ApplyingProgress"
                        visible: root.viewModel.isApplying
                        indeterminate: true
                        Layout.preferredWidth: 80
                    }
                }
            }
        }
    }

    ScrollBar {
        id: sideways
        objectName: "SidewaysScrollBar"

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        orientation: Qt.Horizontal
        visible: outerScroll.contentWidth > outerScroll.width + 0.5
        policy: ScrollBar.AlwaysOn
    }
}
