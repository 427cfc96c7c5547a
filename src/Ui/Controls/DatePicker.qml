pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A date typed as "yyyy-MM-dd" or picked from a calendar under the box. `dateText` is the date
// ("" for none); a typed text becomes the date once it is a whole date (`commit()` reads what is
// in the box; a text that is no date is refused: the box goes back to the date and says why
// under it). The calendar pages a month at a time and offers no day before `minimumDateText`;
// a click on a day, or the arrow keys and Enter, picks it, closes the calendar and raises
// `picked`. Alt+Down opens the calendar from the box.
FocusScope {
    id: root

    property alias dateText: controller.dateText
    property alias minimumDateText: controller.minimumDateText
    property alias placeholderText: field.placeholderText
    readonly property alias textField: field
    readonly property alias controller: controller
    readonly property alias calendar: calendar
    readonly property bool isDropDownOpen: calendar.opened
    // Why the last typed text was refused; "" when it was not.
    property string refusalText: ""

    // A day was picked in the calendar (the date is already `dateText`).
    signal picked()

    function commit() {
        if (controller.isAcceptable(field.text)) {
            controller.dateText = field.text
            root.refusalText = ""
        } else {
            root.refusalText = "\"" + field.text.trim() + "\" is not a date: type it as yyyy-mm-dd"
        }
        field.text = controller.dateText
    }
    function selectAll() { field.selectAll() }
    function openCalendar() {
        controller.showSelectedMonth()
        calendar.open()
    }

    implicitWidth: 140
    implicitHeight: field.implicitHeight

    DatePickerController {
        id: controller
        onDateTextChanged: field.text = controller.dateText
    }

    TextField {
        id: field
        objectName: "DateText"

        anchors.fill: parent
        rightPadding: calendarButton.width + 4
        focus: true
        placeholderText: "yyyy-mm-dd"
        text: controller.dateText
        inputMethodHints: Qt.ImhDate
        onEditingFinished: root.commit()
        onTextEdited: root.refusalText = ""
        Keys.onPressed: (event) => {
            // Alt+Down opens the calendar, Escape closes it before anything else sees the key.
            if (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier)) {
                root.openCalendar()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape && calendar.opened) {
                calendar.close()
                event.accepted = true
            }
        }
    }

    Button {
        id: calendarButton
        objectName: "CalendarButton"

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: Math.min(parent.height, 28)
        flat: true
        padding: 0
        focusPolicy: Qt.NoFocus
        onClicked: calendar.opened ? calendar.close() : root.openCalendar()
        contentItem: Text {
            text: MaterialIcons.glyph("Calendar")
            font.family: MaterialIcons.fontFamily
            font.pixelSize: 16
            color: Theme.contentSecondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Item {}
    }

    ToolTip {
        objectName: "DateRefusal"
        parent: field
        y: field.height + 2
        visible: root.refusalText.length > 0
        text: root.refusalText
        timeout: 5000
        onVisibleChanged: if (!visible) root.refusalText = ""
    }

    Popup {
        id: calendar
        objectName: "Calendar"

        y: root.height
        padding: 8
        // The keys go to the calendar while it is open, and back to the box after.
        focus: true
        onClosed: field.forceActiveFocus()
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        background: Rectangle {
            color: Theme.surfaceRaised
            border.color: Theme.borderSubtle
            border.width: 1
            radius: 6
        }

        ColumnLayout {
            objectName: "CalendarKeys"
            spacing: 4
            focus: true

            // The arrows move the day, Page Up and Page Down the month; Enter or Space picks.
            Keys.onPressed: (event) => {
                let handled = true
                switch (event.key) {
                case Qt.Key_Left: controller.moveCursor(-1); break
                case Qt.Key_Right: controller.moveCursor(1); break
                case Qt.Key_Up: controller.moveCursor(-7); break
                case Qt.Key_Down: controller.moveCursor(7); break
                case Qt.Key_PageUp: controller.moveCursorMonths(-1); break
                case Qt.Key_PageDown: controller.moveCursorMonths(1); break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space:
                    if (controller.chooseCursor()) {
                        calendar.close()
                        root.refusalText = ""
                        root.picked()
                    }
                    break
                default: handled = false
                }
                event.accepted = handled
            }

            RowLayout {
                Layout.fillWidth: true

                Button {
                    objectName: "PreviousMonthButton"
                    text: "◀"
                    flat: true
                    focusPolicy: Qt.NoFocus
                    enabled: controller.canShowPreviousMonth
                    onClicked: controller.showPreviousMonth()
                }
                Text {
                    objectName: "MonthTitle"
                    Layout.fillWidth: true
                    text: controller.monthTitle
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                    horizontalAlignment: Text.AlignHCenter
                }
                Button {
                    objectName: "NextMonthButton"
                    text: "▶"
                    flat: true
                    focusPolicy: Qt.NoFocus
                    enabled: controller.canShowNextMonth
                    onClicked: controller.showNextMonth()
                }
            }

            GridLayout {
                columns: 7
                rowSpacing: 0
                columnSpacing: 0

                Repeater {
                    model: controller.weekdayNames

                    Text {
                        required property string modelData

                        Layout.preferredWidth: 32
                        text: modelData
                        font.pixelSize: 11
                        color: Theme.contentMuted
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                Repeater {
                    model: controller.days

                    Button {
                        id: dayButton

                        required property var modelData

                        objectName: "Day_" + dayButton.modelData.text
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 28
                        flat: true
                        padding: 0
                        focusPolicy: Qt.NoFocus
                        enabled: dayButton.modelData.selectable
                        onClicked: {
                            if (controller.choose(dayButton.modelData.text)) {
                                calendar.close()
                                root.refusalText = ""
                                root.picked()
                            }
                        }
                        background: Rectangle {
                            radius: 4
                            color: dayButton.modelData.selected ? Theme.accentPrimary
                                 : dayButton.hovered ? Theme.overlayLight : "transparent"
                            border.width: dayButton.modelData.cursor ? 1 : 0
                            border.color: Theme.accentPrimary
                        }
                        contentItem: Text {
                            text: dayButton.modelData.day
                            color: dayButton.modelData.selected ? Theme.contentOnColor
                                 : dayButton.modelData.inMonth ? Theme.contentPrimary : Theme.contentMuted
                            opacity: dayButton.enabled ? 1.0 : 0.4
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }
}
