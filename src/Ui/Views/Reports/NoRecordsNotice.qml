import QtQuick
import Quintavel.Ui

// What a report shows over its content when its range holds nothing to report.
Text {
    objectName: "NoRecordsNotice"
    text: "No records in this period"
    color: Theme.contentSecondary
    font.pixelSize: 14
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.Wrap
}
