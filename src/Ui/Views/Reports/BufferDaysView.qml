import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The days-of-buffering report: how long the money on hand would last at the average daily
// spending, the figures behind the number and the two choices of the calculation. A column of at
// most 480 in the middle of the screen (the full width less 16 a side on a narrow one); the
// report has no filter bar. Choosing a look-back period or ticking the box writes the choice to
// the report, which stores it and recalculates.
Item {
    id: root
    objectName: "BufferDaysView"

    required property BufferDaysViewModel viewModel

    readonly property int columnMaxWidth: 480
    readonly property int columnMargin: 16

    ScrollView {
        id: scroller
        objectName: "Scroller"

        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Item {
            width: scroller.availableWidth
            implicitHeight: column.implicitHeight + 2 * root.columnMargin

            ColumnLayout {
                id: column
                objectName: "Column"

                width: Math.max(0, Math.min(root.columnMaxWidth,
                                            parent.width - 2 * root.columnMargin))
                x: Math.round((parent.width - width) / 2)
                y: root.columnMargin
                spacing: 16

                // 1. The number of days, on a raised card that stays (empty) without a result.
                Rectangle {
                    objectName: "ResultCard"
                    Layout.fillWidth: true
                    implicitHeight: (result.visible ? result.implicitHeight : 0) + 32
                    radius: 8
                    color: Theme.surfaceRaised

                    ColumnLayout {
                        id: result
                        objectName: "Result"

                        anchors.top: parent.top
                        anchors.topMargin: 16
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(0, parent.width - 48)
                        spacing: 4
                        visible: root.viewModel.hasBufferingData

                        Text {
                            objectName: "DaysText"
                            Layout.fillWidth: true
                            text: root.viewModel.daysOfBuffering
                            font.pixelSize: 48
                            font.weight: Font.Bold
                            color: Theme.accentPrimary
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Text {
                            objectName: "DaysCaption"
                            Layout.fillWidth: true
                            text: "buffer days"
                            font.pixelSize: 14
                            color: Theme.contentMuted
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }

                // 2. In place of the number when there is too little history.
                Text {
                    objectName: "NoDataText"
                    Layout.fillWidth: true
                    visible: !root.viewModel.hasBufferingData
                    text: "Not enough data to calculate buffer days."
                    font.pixelSize: 14
                    color: Theme.contentMuted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                // 3.
                Text {
                    objectName: "Explanation"
                    Layout.fillWidth: true
                    text: "How long your money would last if all income stopped, based on average daily spending."
                    font.pixelSize: 13
                    color: Theme.contentMuted
                    wrapMode: Text.Wrap
                }

                // 4. The figures behind the number, one line each.
                Rectangle {
                    objectName: "DetailCard"
                    Layout.fillWidth: true
                    visible: root.viewModel.hasBufferingData
                    implicitHeight: detail.implicitHeight + 16
                    radius: 8
                    color: Theme.surfaceRaised

                    Text {
                        id: detail
                        objectName: "DetailText"

                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        text: root.viewModel.bufferingDetail
                        font.pixelSize: 13
                        color: Theme.contentPrimary
                        wrapMode: Text.Wrap
                    }
                }

                // 5.
                Text {
                    objectName: "SettingsTitle"
                    Layout.topMargin: 8
                    text: "Settings"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.contentPrimary
                }

                // 6. The two choices of the calculation.
                ColumnLayout {
                    objectName: "Settings"
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        text: "Lookback Period"
                        font.pixelSize: 13
                        color: Theme.contentMuted
                    }
                    ComboBox {
                        id: lookbackBox
                        objectName: "LookbackBox"

                        Layout.fillWidth: true
                        model: root.viewModel.lookbackOptions
                        onActivated: (index) => root.viewModel.selectedLookbackIndex = index
                    }
                    // Kept by Binding elements: the user's own choice would end a plain binding,
                    // and the report may go back to the stored choice when saving it fails.
                    Binding {
                        target: lookbackBox
                        property: "currentIndex"
                        value: root.viewModel.selectedLookbackIndex
                    }
                    CheckBox {
                        id: excludeBox
                        objectName: "ExcludeCreditCardsBox"

                        Layout.topMargin: 4
                        text: "Exclude credit card debt"
                        onToggled: root.viewModel.excludeCreditCards = excludeBox.checked
                    }
                    Binding {
                        target: excludeBox
                        property: "checked"
                        value: root.viewModel.excludeCreditCards
                    }
                }
            }
        }
    }
}
