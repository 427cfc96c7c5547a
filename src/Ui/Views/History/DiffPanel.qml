pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The diff of the selected commit: each line's number beside its text, coloured by kind. The lines
// are a list, so only those in view are laid out and a diff of thousands of lines draws as fast as
// a short one. Lines are selected by pressing and dragging over them (Shift extends the
// selection); Control+C (Command+C) copies them and Control+A selects every line.
FocusScope {
    id: root
    objectName: "DiffPanel"

    required property HistoryViewModel viewModel

    readonly property string monospaceFamily:
        Theme.firstInstalledFamily(["Cascadia Code", "Consolas", "Menlo", "monospace"])
    readonly property real lineHeight: 18
    readonly property real numberWidth: 48
    // The selected lines, anchor and moving end; -1 for none.
    property int selectionAnchor: -1
    property int selectionEnd: -1
    readonly property int selectionFirst: Math.min(root.selectionAnchor, root.selectionEnd)
    readonly property int selectionLast: Math.max(root.selectionAnchor, root.selectionEnd)

    function colorFor(lineType: int): color {
        switch (lineType) {
        case 1: return Theme.positive
        case 2: return Theme.destructive
        case 3: return Theme.contentSecondary
        default: return Theme.contentMuted
        }
    }

    function lineAt(y: real): int {
        const count = root.viewModel.diffLineCount
        if (count === 0)
            return -1
        const line = Math.floor((y + lines.contentY - lines.originY) / root.lineHeight)
        return Math.max(0, Math.min(count - 1, line))
    }

    function clearSelection() {
        root.selectionAnchor = -1
        root.selectionEnd = -1
    }

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Copy) && root.selectionAnchor >= 0) {
            root.viewModel.copyDiffLines(root.selectionFirst, root.selectionLast)
            event.accepted = true
        } else if (event.matches(StandardKey.SelectAll) && root.viewModel.diffLineCount > 0) {
            root.selectionAnchor = 0
            root.selectionEnd = root.viewModel.diffLineCount - 1
            event.accepted = true
        }
    }

    Connections {
        target: root.viewModel

        // Another diff: the line numbers of the selection mean nothing there.
        function onDiffLineCountChanged() { root.clearSelection() }
        function onSelectedCommitChanged() { root.clearSelection() }
    }

    TextMetrics {
        id: digits

        font.family: root.monospaceFamily
        font.pixelSize: 12
        text: "0000000000"
    }

    Text {
        objectName: "DiffHint"
        anchors.centerIn: parent
        visible: root.viewModel.diffLineCount === 0
        text: "Select a commit to see what changed."
        color: Theme.contentDimmed
    }

    Rectangle {
        id: capStrip
        objectName: "DiffCapStrip"

        width: parent.width
        height: root.viewModel.isDiffCapped ? capRow.implicitHeight + 8 : 0
        visible: root.viewModel.isDiffCapped
        color: Theme.surfaceRaised

        Row {
            id: capRow

            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Text {
                objectName: "DiffCapText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.diffCapText
                color: Theme.contentSecondary
            }
            Button {
                objectName: "ShowAllDiffButton"
                text: "Show all"
                onClicked: root.viewModel.showAllDiffCommand.execute()
            }
        }
    }

    ListView {
        id: lines
        objectName: "DiffLines"

        anchors.top: capStrip.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.viewModel.diffLineCount > 0
        clip: true
        model: root.viewModel.diffLines
        // Presses select lines; the wheel and the scroll bars scroll.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: Math.max(width, root.numberWidth + 8
                               + root.viewModel.diffLongestLine * digits.advanceWidth / 10)
        ScrollBar.vertical: ScrollBar { objectName: "DiffVerticalScrollBar" }
        ScrollBar.horizontal: ScrollBar { objectName: "DiffHorizontalScrollBar" }

        WheelHandler {
            onWheel: (event) => {
                const dy = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y
                const bottom = Math.max(0, lines.contentHeight - lines.height)
                lines.contentY = Math.max(lines.originY, Math.min(lines.originY + bottom,
                                                                 lines.contentY - dy))
                const dx = event.angleDelta.x !== 0 ? event.angleDelta.x : event.pixelDelta.x
                if (dx !== 0)
                    lines.contentX = Math.max(0, Math.min(lines.contentWidth - lines.width,
                                                          lines.contentX - dx))
            }
        }

        delegate: Item {
            id: line

            required property int index
            required property string text
            required property int lineType
            required property string lineNo

            objectName: "DiffLine"
            width: lines.contentWidth
            height: root.lineHeight

            Rectangle {
                anchors.fill: parent
                visible: line.index >= root.selectionFirst && line.index <= root.selectionLast
                         && root.selectionAnchor >= 0
                color: Theme.selectedRowHighlight
            }
            Text {
                objectName: "DiffLineNo"
                width: root.numberWidth
                height: parent.height
                rightPadding: 8
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                font.family: root.monospaceFamily
                font.pixelSize: 12
                color: Theme.contentMuted
                textFormat: Text.PlainText
                text: line.lineNo
            }
            Text {
                objectName: "DiffLineText"
                x: root.numberWidth
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                font.family: root.monospaceFamily
                font.pixelSize: 12
                color: root.colorFor(line.lineType)
                textFormat: Text.PlainText
                text: line.text
            }
        }
    }

    MouseArea {
        objectName: "DiffSelectionArea"
        // Over the visible lines, under the scroll bars; the lines move under it as they scroll.
        anchors.fill: lines
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        visible: lines.visible
        cursorShape: Qt.IBeamCursor
        preventStealing: true
        onPressed: (mouse) => {
            root.forceActiveFocus()
            const at = root.lineAt(mouse.y)
            if ((mouse.modifiers & Qt.ShiftModifier) && root.selectionAnchor >= 0) {
                root.selectionEnd = at
            } else {
                root.selectionAnchor = at
                root.selectionEnd = at
            }
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                root.selectionEnd = root.lineAt(mouse.y)
        }
    }

    ProgressBar {
        objectName: "DiffLoadingBar"
        anchors.top: parent.top
        width: parent.width
        indeterminate: true
        visible: root.viewModel.isDiffLoading
    }
}
