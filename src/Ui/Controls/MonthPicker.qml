pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A button that shows a month ("2025-03") and opens a flyout in which the user steps through
// years and picks one of twelve months. `selectedMonth` holds a YearMonth; a host keeps its view
// model in step with it (`onSelectedMonthChanged`).
Item {
    id: root

    property alias selectedMonth: controller.selectedMonth
    readonly property alias controller: controller
    readonly property alias flyout: flyout

    implicitWidth: pickerButton.implicitWidth
    implicitHeight: pickerButton.implicitHeight

    MonthPickerController {
        id: controller
    }

    Button {
        id: pickerButton
        objectName: "PickerButton"

        leftPadding: 4
        rightPadding: 4
        topPadding: 0
        bottomPadding: 0
        onClicked: flyout.visible ? flyout.close() : flyout.open()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            color: "transparent"
        }
        contentItem: Text {
            objectName: "DisplayText"
            text: controller.displayText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.contentOnColor
            verticalAlignment: Text.AlignVCenter
        }
    }

    Popup {
        id: flyout
        objectName: "Flyout"
        // Keys go to the popup, so Escape closes it (and only it, inside another popup).
        focus: true

        x: 0
        y: pickerButton.height
        padding: 12
        onAboutToShow: controller.OnFlyoutOpened()

        background: Rectangle {
            color: flyout.palette.window
            border.color: flyout.palette.mid
            border.width: 1
            radius: 8
        }

        ColumnLayout {
            width: 220
            spacing: 8

            RowLayout {
                Layout.preferredWidth: 220
                spacing: 0

                Button {
                    objectName: "PrevYearButton"
                    text: "◀"
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    flat: true
                    enabled: controller.canShowPreviousYear
                    onClicked: controller.OnPrevYear()
                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        color: "transparent"
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }

                Text {
                    objectName: "YearText"
                    Layout.fillWidth: true
                    text: controller.yearText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: flyout.palette.windowText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                Button {
                    objectName: "NextYearButton"
                    text: "▶"
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    flat: true
                    enabled: controller.canShowNextYear
                    onClicked: controller.OnNextYear()
                    background: Rectangle {
                        implicitHeight: Theme.buttonMinHeight
                        color: "transparent"
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }

            GridLayout {
                objectName: "MonthGrid"
                Layout.preferredWidth: 220
                rows: 3
                columns: 4
                rowSpacing: 0
                columnSpacing: 0

                Repeater {
                    model: controller.monthNames

                    Button {
                        id: monthButton

                        required property int index
                        required property string modelData
                        // The month number.
                        readonly property int tag: index + 1
                        // The accent look of the selected month.
                        readonly property bool accent: controller.highlightedMonth === monthButton.tag

                        objectName: "Month" + tag
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.margins: 2
                        text: modelData
                        leftPadding: 4
                        rightPadding: 4
                        topPadding: 8
                        bottomPadding: 8
                        onClicked: {
                            if (controller.OnMonthClick(monthButton.tag))
                                flyout.close()
                        }

                        background: Rectangle {
                            implicitHeight: Theme.buttonMinHeight
                            radius: 4
                            color: monthButton.accent ? monthButton.palette.highlight
                                   : monthButton.down ? monthButton.palette.mid
                                   : monthButton.hovered ? monthButton.palette.midlight
                                   : monthButton.palette.button
                        }
                        contentItem: Text {
                            text: monthButton.text
                            font: monthButton.font
                            color: monthButton.accent ? monthButton.palette.highlightedText
                                                      : monthButton.palette.buttonText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }
}
