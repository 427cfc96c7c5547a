import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The offer to turn an inline correction into an automation rule: "If payee contains "X" then
// set category to "Y"", the operator switched by a click, Save Rule and Dismiss.
Rectangle {
    id: card

    // The review's rule suggestion; null while there is none.
    property QtObject suggestion: null

    implicitHeight: cardRow.implicitHeight + 12
    color: Theme.infoTint

    component Words: Text {
        font.pixelSize: 12
        color: Theme.contentFaded
        Layout.alignment: Qt.AlignVCenter
    }

    RowLayout {
        id: cardRow

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 7
        anchors.bottomMargin: 5
        spacing: 5

        Text {
            text: "Save Rule?"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.accentPrimary
            Layout.rightMargin: 7
            Layout.alignment: Qt.AlignVCenter
        }
        Words {
            text: "If"
        }
        Words {
            objectName: "ConditionFieldText"
            text: card.suggestion?.conditionFieldLabel ?? ""
        }
        Button {
            id: operatorButton
            objectName: "OperatorButton"

            text: card.suggestion?.operatorLabel ?? ""
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            font.pixelSize: 12
            onClicked: card.suggestion?.cycleOperatorCommand.execute()
            ToolTip.visible: hovered
            ToolTip.text: card.suggestion?.nextOperatorTooltip ?? ""
            ToolTip.delay: 500
            contentItem: Text {
                text: operatorButton.text
                font: operatorButton.font
                color: Theme.accentPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: "transparent"
                border.color: Theme.accentPrimary
                border.width: 1
                radius: 3

                FocusRing {
                    objectName: "FocusRing"
                    anchors.margins: -2
                    shown: operatorButton.visualFocus
                }
            }
        }
        Words {
            objectName: "ConditionValueText"
            text: card.suggestion?.conditionValueLabel ?? ""
        }
        Words {
            text: " then"
        }
        Words {
            objectName: "ActionText"
            text: card.suggestion?.actionLabel ?? ""
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Button {
            id: saveButton
            objectName: "SaveRuleButton"

            text: "Save Rule"
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            font.pixelSize: 12
            onClicked: card.suggestion?.saveCommand.execute()
            contentItem: Text {
                text: saveButton.text
                font: saveButton.font
                color: Theme.contentOnColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: Theme.positive
                radius: 3

                FocusRing {
                    objectName: "FocusRing"
                    shown: saveButton.visualFocus
                    overAccent: true
                }
            }
        }
        Button {
            id: dismissButton
            objectName: "DismissRuleButton"

            text: "Dismiss"
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            font.pixelSize: 12
            onClicked: card.suggestion?.dismissCommand.execute()
            contentItem: Text {
                text: dismissButton.text
                font: dismissButton.font
                color: Theme.contentFaded
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: "transparent"
                border.color: Theme.borderSubtle
                border.width: 1
                radius: 3

                FocusRing {
                    objectName: "FocusRing"
                    shown: dismissButton.visualFocus
                }
            }
        }
    }
}
