import QtQuick
import QtQuick.Layouts
import Quintavel.Ui

// The line a report shows while it leaves out amounts that have no price: "Missing price for:
// ...". Hidden when every amount is valued.
Rectangle {
    id: banner

    property string text

    objectName: "MissingPricesBanner"
    Layout.fillWidth: true
    visible: banner.text.length > 0
    implicitHeight: bannerText.implicitHeight + 12
    color: Theme.warningBg

    Text {
        id: bannerText
        objectName: "MissingPricesText"

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        text: banner.text
        color: Theme.warningText
        wrapMode: Text.Wrap
    }
}
