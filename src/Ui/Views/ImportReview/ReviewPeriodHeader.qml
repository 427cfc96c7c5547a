import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// The head of an open period: its label; a click collapses it.
Rectangle {
    id: header
    objectName: "PeriodHeader"

    required property ReviewPeriodViewModel period
    required property ReviewGrid grid

    implicitHeight: 36
    color: Theme.surfaceRaised

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 2
        color: Theme.borderSubtle
    }

    AbstractButton {
        id: toggle
        objectName: "PeriodToggle"

        anchors.fill: parent
        anchors.topMargin: 2
        onClicked: header.period.toggleCollapseCommand.execute()
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        background: Item {
            FocusRing {
                objectName: "FocusRing"
                shown: toggle.visualFocus
            }
        }
        // The content is a plain child, filling the button (it has no padding): as its content
        // item it would be made later, and the hover handlers' ids inside it forbid that.
        Item {
            anchors.fill: parent

            ReviewCell {
                grid: header.grid
                column: 0
                lastColumn: 4
                clip: true
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 6
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "▼"
                        font.pixelSize: 10
                        color: Theme.contentFaded
                    }
                    Text {
                        objectName: "PeriodLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.period?.label ?? ""
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.contentPrimary
                        HoverHandler {
                            id: labelHover
                        }
                        ToolTip.visible: labelHover.hovered && (header.period?.labelTooltip ?? "") !== ""
                        ToolTip.text: header.period?.labelTooltip ?? ""
                        ToolTip.delay: 500
                    }
                }
            }
        }
    }

    ReviewAccentMark {
        grid: header.grid
    }
}
