pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// One holding of a currency-exposure panel: basis, market value and gain or loss in columns when
// wide, as labelled lines when narrow; a warning icon while it has no price.
Item {
    id: root

    required property CurrencyExposureRowViewModel row
    required property bool narrow

    implicitHeight: root.narrow ? narrowLayout.implicitHeight + 8 : wideLayout.implicitHeight

    component WarningIcon: Text {
        id: warningIcon

        required property CurrencyExposureRowViewModel row

        visible: warningIcon.row.showUnpricedWarning
        text: MaterialIcons.glyph("AlertOutline")
        font.family: MaterialIcons.fontFamily
        font.pixelSize: 14
        color: Theme.warning
        ToolTip.text: warningIcon.row.unpricedTooltip
        ToolTip.visible: warningHover.hovered

        HoverHandler {
            id: warningHover
        }
    }

    RowLayout {
        id: wideLayout

        visible: !root.narrow
        width: root.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "ExposureCurrency"
                text: root.row.currency
                color: Theme.contentPrimary
                Layout.alignment: Qt.AlignVCenter
            }
            WarningIcon {
                objectName: "UnpricedWarning"
                row: root.row
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Repeater {
            model: [root.row.basis, root.row.marketValue, root.row.gainLoss]

            Text {
                required property string modelData

                Layout.preferredWidth: 120
                text: modelData
                color: Theme.contentPrimary
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
            }
        }
    }

    ColumnLayout {
        id: narrowLayout

        visible: root.narrow
        y: 4
        width: root.width
        spacing: 2

        RowLayout {
            spacing: 4

            Text {
                text: root.row.currency
                font.weight: Font.DemiBold
                color: Theme.contentPrimary
                Layout.alignment: Qt.AlignVCenter
            }
            WarningIcon {
                row: root.row
                Layout.alignment: Qt.AlignVCenter
            }
        }
        Repeater {
            model: [["Basis", root.row.basis], ["Market", root.row.marketValue],
                ["Gain/Loss", root.row.gainLoss]]

            RowLayout {
                id: figure

                required property var modelData

                Layout.fillWidth: true

                Text {
                    text: figure.modelData[0]
                    font.pixelSize: 11
                    color: Theme.contentMuted
                }
                Text {
                    Layout.fillWidth: true
                    text: figure.modelData[1]
                    color: Theme.contentPrimary
                    horizontalAlignment: Text.AlignRight
                }
            }
        }
    }
}
