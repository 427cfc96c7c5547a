pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// The Reflect section: a header of pills, one per report, and below it the view of the chosen
// report as the view locator finds it (the phone table first in the phone layout). A report
// whose view is not there shows an empty area; a report whose load failed shows its message
// above its view. The pills wrap onto more lines when the window is narrow; Left and Right move
// the choice while a pill has the focus.
Item {
    id: root

    property ReflectViewModel viewModel

    readonly property QtObject activeReport: root.viewModel ? root.viewModel.activeReport : null
    readonly property bool hasReportView: root.activeReport !== null
                                          && ViewLocator.viewUrl(root.activeReport) !== ""

    function choose(index) {
        if (index < 0 || index >= root.viewModel.reportNames.length)
            return
        root.viewModel.selectedReportIndex = index
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // 1. The report chooser.
        ViewHeader {
            objectName: "Header"
            Layout.fillWidth: true
            implicitHeight: Math.max(56, chooser.implicitHeight)

            FocusScope {
                id: chooserScope
                objectName: "ReportChooser"

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                height: chooser.implicitHeight

                Keys.onLeftPressed: root.choose(root.viewModel.selectedReportIndex - 1)
                Keys.onRightPressed: root.choose(root.viewModel.selectedReportIndex + 1)

                Flow {
                    id: chooser

                    width: parent.width

                    Repeater {
                        model: root.viewModel.reportNames

                        delegate: Item {
                            id: slot

                            required property int index
                            required property string modelData
                            readonly property bool selected:
                                slot.index === root.viewModel.selectedReportIndex

                            implicitWidth: pill.implicitWidth + 8
                            implicitHeight: pill.implicitHeight + 4

                            AbstractButton {
                                id: pill
                                objectName: "ReportPill"

                                x: 4
                                y: 2
                                leftPadding: 16
                                rightPadding: 16
                                topPadding: 6
                                bottomPadding: 6
                                focusPolicy: Qt.StrongFocus
                                hoverEnabled: true
                                text: slot.modelData
                                checked: slot.selected
                                onClicked: root.choose(slot.index)

                                contentItem: Text {
                                    objectName: "ReportPillText"
                                    text: pill.text
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: slot.selected ? Theme.contentOnColor : Theme.contentMuted
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: Rectangle {
                                    objectName: "ReportPillBackground"
                                    radius: 16
                                    color: slot.selected ? Theme.accentPrimary : "transparent"
                                }
                            }
                        }
                    }
                }
            }
        }

        // 2. The failure of the chosen report's last load.
        Rectangle {
            objectName: "ReportErrorStrip"
            Layout.fillWidth: true
            visible: root.viewModel.activeReportError.length > 0
            implicitHeight: reportError.implicitHeight + 16
            color: Theme.destructive

            Text {
                id: reportError
                objectName: "ReportErrorText"

                anchors.fill: parent
                anchors.margins: 8
                text: root.viewModel.activeReportError
                color: Theme.contentOnColor
                wrapMode: Text.Wrap
            }
        }

        // 3. The chosen report.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ViewLocatorHost {
                objectName: "ReportHost"

                anchors.fill: parent
                viewModel: root.hasReportView ? root.activeReport : null
            }

            Item {
                objectName: "ReportPlaceholder"

                anchors.fill: parent
                visible: !root.hasReportView
            }
        }
    }
}
