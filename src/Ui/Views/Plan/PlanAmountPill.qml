import QtQuick
import Quintavel.Ui

// An amount on a small box coloured by its sign: positive "Positive", negative "Destructive",
// zero "ContentMuted"; the text is always "ContentOnColor".
Rectangle {
    id: root

    // The amount (a decimal) and its display text.
    property var amount
    property string text: ""
    property int fontSize: 12
    property real horizontalPadding: 8
    property real verticalPadding: 3

    implicitWidth: label.implicitWidth + 2 * root.horizontalPadding
    implicitHeight: label.implicitHeight + 2 * root.verticalPadding
    radius: 4
    color: pillColor.convert(root.amount).color

    AmountToColorConverter {
        id: pillColor

        positiveBrush: Theme.brush("Positive")
        negativeBrush: Theme.brush("Destructive")
        zeroBrush: Theme.brush("ContentMuted")
    }

    Text {
        id: label
        objectName: "PillText"

        anchors.centerIn: parent
        text: root.text
        font.pixelSize: root.fontSize
        font.weight: Font.DemiBold
        color: Theme.contentOnColor
        horizontalAlignment: Text.AlignRight
    }
}
