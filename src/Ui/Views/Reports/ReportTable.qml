pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// A read-only table of a report: fixed columns (ReportTableColumn) over a list model, a header
// whose column edges the user drags to resize a column, horizontal lines between the rows and
// no border. One row at a time is selected, by a click or with Up, Down, Home and End.
FocusScope {
    id: table

    property var model
    property list<ReportTableColumn> columns
    property int currentIndex: -1
    property real rowHeight: Theme.listRowHeight
    property real headerHeight: 32
    readonly property real cellPadding: 12
    readonly property real minimumColumnWidth: 40
    readonly property int count: list.count
    readonly property ListView listView: list
    // By column: the width the user dragged it to (0: none), and the widest text seen in a
    // content-sized column.
    property var resizedWidths: []
    property var contentWidths: []
    readonly property var columnWidths: table.computeWidths(table.width, table.resizedWidths,
                                                            table.contentWidths)

    activeFocusOnTab: true
    clip: true

    function computeWidths(available, resized, content) {
        let fixed = 0
        let stars = 0
        const widths = []
        for (let i = 0; i < table.columns.length; ++i) {
            const column = table.columns[i]
            const dragged = resized[i] || 0
            if (dragged > 0) {
                widths.push(dragged)
                fixed += dragged
            } else if (column.stars <= 0) {
                const fit = (content[i] || 0) + 2 * table.cellPadding
                widths.push(fit)
                fixed += fit
            } else {
                widths.push(-column.stars)
                stars += column.stars
            }
        }
        const free = Math.max(0, available - fixed)
        return widths.map(w => w < 0 ? free * -w / stars : w)
    }

    function noteContentWidth(column, width) {
        if (table.columns[column].stars > 0 || width <= (table.contentWidths[column] || 0))
            return
        const widths = table.contentWidths.slice()
        widths[column] = width
        table.contentWidths = widths
    }

    function resizeColumn(column, width) {
        const widths = table.resizedWidths.slice()
        widths[column] = Math.max(table.minimumColumnWidth, width)
        table.resizedWidths = widths
    }

    function select(index) {
        if (list.count === 0)
            return
        table.currentIndex = Math.max(0, Math.min(list.count - 1, index))
        list.positionViewAtIndex(table.currentIndex, ListView.Contain)
    }

    Keys.onUpPressed: table.select(table.currentIndex - 1)
    Keys.onDownPressed: table.select(table.currentIndex + 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home) {
            table.select(0)
            event.accepted = true
        } else if (event.key === Qt.Key_End) {
            table.select(list.count - 1)
            event.accepted = true
        }
    }

    // The header.
    Item {
        id: header
        objectName: "TableHeader"

        width: parent.width
        height: table.headerHeight

        Row {
            anchors.fill: parent

            Repeater {
                model: table.columns.length

                delegate: Item {
                    id: headerCell
                    objectName: "HeaderCell"

                    required property int index
                    readonly property ReportTableColumn column: table.columns[headerCell.index]

                    width: table.columnWidths[headerCell.index] ?? 0
                    height: header.height

                    Text {
                        id: headerText
                        objectName: "HeaderText"

                        anchors.fill: parent
                        leftPadding: table.cellPadding
                        rightPadding: table.cellPadding
                        text: headerCell.column.header
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.contentMuted
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        onImplicitWidthChanged: table.noteContentWidth(headerCell.index,
                                                                       headerText.implicitWidth
                                                                       - 2 * table.cellPadding)
                        Component.onCompleted: table.noteContentWidth(headerCell.index,
                                                                      headerText.implicitWidth
                                                                      - 2 * table.cellPadding)
                    }

                    // The column's right edge: dragged, it resizes the column.
                    MouseArea {
                        objectName: "ResizeHandle"

                        property real startX: 0
                        property real startWidth: 0

                        anchors.right: parent.right
                        width: 8
                        height: parent.height
                        cursorShape: Qt.SplitHCursor
                        preventStealing: true
                        onPressed: mouse => {
                            startX = mapToItem(table, mouse.x, 0).x
                            startWidth = headerCell.width
                        }
                        onPositionChanged: mouse => {
                            if (!pressed)
                                return
                            const x = mapToItem(table, mouse.x, 0).x
                            table.resizeColumn(headerCell.index, startWidth + x - startX)
                        }
                    }
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.borderSubtle
        }
    }

    ListView {
        id: list
        objectName: "TableRows"

        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.model
        currentIndex: table.currentIndex
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: rowItem
            objectName: "TableRow"

            required property int index
            required property var model
            readonly property bool selected: rowItem.index === table.currentIndex

            width: list.width
            height: table.rowHeight

            Rectangle {
                anchors.fill: parent
                color: rowItem.selected ? Theme.selectedRowHighlight : "transparent"
            }

            Row {
                anchors.fill: parent

                Repeater {
                    model: table.columns.length

                    delegate: Text {
                        id: cell
                        objectName: "TableCell"

                        required property int index
                        readonly property ReportTableColumn column: table.columns[cell.index]

                        width: table.columnWidths[cell.index] ?? 0
                        height: rowItem.height
                        leftPadding: table.cellPadding
                        rightPadding: table.cellPadding
                        text: cell.column.text(rowItem.model[cell.column.role])
                        color: Theme.contentPrimary
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        onImplicitWidthChanged: table.noteContentWidth(
                                                    cell.index, cell.implicitWidth - 2 * table.cellPadding)
                        Component.onCompleted: table.noteContentWidth(
                                                   cell.index, cell.implicitWidth - 2 * table.cellPadding)
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.borderSubtle
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    table.currentIndex = rowItem.index
                    table.forceActiveFocus()
                }
            }
        }
    }
}
