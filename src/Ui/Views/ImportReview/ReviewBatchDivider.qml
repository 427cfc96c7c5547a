pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The line before a batch that the bank booked after rows of other days: it names those rows,
// and lists them in its tooltip.
Item {
    id: divider
    objectName: "BatchDivider"

    required property ReviewBatchViewModel batch
    required property ReviewGrid grid

    implicitHeight: 28

    ReviewCell {
        grid: divider.grid
        column: 0
        lastColumn: 10

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: Theme.borderSubtle
        }
        Rectangle {
            objectName: "DividerLabel"
            anchors.centerIn: parent
            width: dividerText.implicitWidth + 20
            height: dividerText.implicitHeight + 6
            color: Theme.surfaceRaised

            Text {
                id: dividerText
                objectName: "DividerText"
                anchors.centerIn: parent
                text: divider.batch?.dividerText ?? ""
                font.pixelSize: 11
                font.italic: true
                color: Theme.contentFaded
            }
            HoverHandler {
                id: labelHover
            }
            ToolTip {
                visible: labelHover.hovered
                delay: 500
                contentItem: ColumnLayout {
                    spacing: 4
                    Text {
                        text: (divider.batch?.dividerText ?? "") + ":"
                        font.weight: Font.DemiBold
                        color: Theme.contentPrimary
                        Layout.maximumWidth: 480
                    }
                    Repeater {
                        model: divider.batch?.interleavedItems ?? []
                        delegate: interleavedRow
                    }
                }
            }
        }
    }

    // The tooltip's rows, declared outside it: the tooltip makes its content only when it shows,
    // and an id inside that content would make it at once.
    Component {
        id: interleavedRow

        RowLayout {
            id: interleaved

            required property var modelData
            spacing: 0
            Layout.maximumWidth: 480
            Text {
                text: ReviewFormat.shortDate(interleaved.modelData.date)
                color: Theme.contentFaded
                Layout.rightMargin: 10
            }
            Text {
                text: interleaved.modelData.payee
                color: Theme.contentPrimary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                text: ReviewFormat.signedDollars(interleaved.modelData.amount)
                font.family: ReviewFormat.monospaceFamily
                color: Theme.contentPrimary
                Layout.leftMargin: 12
            }
        }
    }

    ReviewAccentMark {
        grid: divider.grid
    }
}
