import QtQuick
import QtQuick.Layouts
import Quintavel.Ui

// One total of a report: its label muted on the left, its amount in bold on the right.
Rectangle {
    id: card

    property string label
    property string amount
    property color amountColor: Theme.contentPrimary

    Layout.fillWidth: true
    implicitHeight: cardRow.implicitHeight + 16
    radius: 8
    color: Theme.surfaceRaised

    RowLayout {
        id: cardRow

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8

        Text {
            objectName: "TotalLabel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: card.label
            font.pixelSize: 14
            color: Theme.contentMuted
            elide: Text.ElideRight
        }
        Text {
            objectName: "TotalAmount"
            Layout.alignment: Qt.AlignVCenter
            text: card.amount
            font.pixelSize: 18
            font.weight: Font.Bold
            color: card.amountColor
        }
    }
}
