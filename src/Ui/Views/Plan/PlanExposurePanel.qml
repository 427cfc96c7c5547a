pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A panel of holdings outside the plan's main currency ("FUNDS BY CURRENCY", "OTHER HOLDINGS"):
// an explanation behind an information button, the switch to amounts in the main currency, the
// rows and a warning line.
Rectangle {
    id: root

    required property PlanViewModel plan
    required property string title
    required property string explanation
    required property ObjectListModel rows
    required property bool hasWarning
    required property string warning

    implicitHeight: layout.implicitHeight + 24
    radius: 8
    color: Theme.surfaceRaised

    ColumnLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                text: root.title
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.contentMuted
                Layout.alignment: Qt.AlignVCenter
            }
            Button {
                id: infoButton
                objectName: "InfoButton"

                padding: 2
                onClicked: infoFlyout.open()
                ToolTip.text: "What is this?"
                ToolTip.visible: infoButton.hovered
                ToolTip.delay: 500

                background: Rectangle {
                    color: "transparent"
                }
                contentItem: Text {
                    text: MaterialIcons.glyph("InformationOutline")
                    font.family: MaterialIcons.fontFamily
                    font.pixelSize: 14
                    color: Theme.contentMuted
                }

                Popup {
                    id: infoFlyout

                    y: infoButton.height
                    padding: 12

                    contentItem: Text {
                        width: Math.min(320, implicitWidth)
                        text: root.explanation
                        wrapMode: Text.Wrap
                        color: Theme.contentPrimary
                    }
                    background: Rectangle {
                        color: Theme.surfaceRaised
                        border.color: Theme.borderSubtle
                        radius: 8
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            CheckBox {
                objectName: "ShowInMainCheckBox"
                text: root.plan.currencyExposure.showInMainLabel
                font.pixelSize: 11
                checked: root.plan.currencyExposure.showMainCurrency
                onToggled: root.plan.currencyExposure.showMainCurrency = checked
            }
        }

        RowLayout {
            visible: root.plan.isWide
            Layout.fillWidth: true
            spacing: 0

            Item {
                Layout.fillWidth: true
            }
            Repeater {
                model: ["BASIS", "MARKET", "GAIN/LOSS"]

                Text {
                    required property string modelData

                    Layout.preferredWidth: 120
                    text: modelData
                    font.pixelSize: 11
                    color: Theme.contentMuted
                    horizontalAlignment: Text.AlignRight
                }
            }
        }

        Repeater {
            model: root.rows

            PlanExposureRow {
                required property QtObject item

                Layout.fillWidth: true
                row: item as CurrencyExposureRowViewModel
                narrow: root.plan.isNarrow
            }
        }

        RowLayout {
            visible: root.hasWarning
            Layout.fillWidth: true
            spacing: 6

            Text {
                Layout.alignment: Qt.AlignTop
                text: MaterialIcons.glyph("AlertOutline")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 14
                color: Theme.warning
            }
            Text {
                Layout.fillWidth: true
                text: root.warning
                font.pixelSize: 11
                wrapMode: Text.Wrap
                color: Theme.warningText
            }
        }
    }
}
