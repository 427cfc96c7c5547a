pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// One conflicting change of a journal file: its kind, a summary of each side (the kept side in
// the highlight colour and bold), the fields that differ, both texts under "Details", and the
// switch "Keep Remote". A host sets the headers ("Current Journal" and "YNAB") and may give the
// frame room with `framePadding`.
Item {
    id: root

    property ConflictHunkViewModel viewModel: null
    property string leftHeader: "Local"
    property string rightHeader: "Remote"
    // Room inside the frame, which the hosting screen chooses.
    property real framePadding: 0

    readonly property color chosenHighlight: Theme.color("Blue500")
    readonly property bool useLocal: root.viewModel ? root.viewModel.useLocal : true

    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight + 8

    Rectangle {
        id: frame
        objectName: "ConflictHunkFrame"

        y: 4
        width: root.width
        implicitWidth: stack.implicitWidth + 2 * root.framePadding
        implicitHeight: stack.implicitHeight + 2 * root.framePadding
        height: implicitHeight
        radius: 4
        color: Theme.surfaceBg

        // Explicit widths throughout: wrapped texts need their width to know their height.
        Column {
            id: stack

            x: root.framePadding
            y: root.framePadding
            width: frame.width - 2 * root.framePadding
            spacing: 6

            Text {
                objectName: "TypeLabel"
                width: stack.width
                text: root.viewModel ? root.viewModel.typeLabel : ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.warning
                wrapMode: Text.Wrap
            }

            Row {
                id: sides

                readonly property real columnWidth: (stack.width - spacing) / 2

                width: stack.width
                spacing: 8

                Column {
                    width: sides.columnWidth

                    Text {
                        objectName: "LeftHeaderText"
                        width: parent.width
                        text: root.leftHeader
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.contentSecondary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "LocalSummary"
                        // The style class "chosen" of the kept side.
                        readonly property bool chosen: root.useLocal

                        width: parent.width
                        text: root.viewModel ? root.viewModel.localSummary : ""
                        font.pixelSize: 12
                        font.weight: chosen ? Font.Bold : Font.Normal
                        color: chosen ? root.chosenHighlight : Theme.contentPrimary
                        wrapMode: Text.Wrap
                    }
                }

                Column {
                    width: sides.columnWidth

                    Text {
                        objectName: "RightHeaderText"
                        width: parent.width
                        text: root.rightHeader
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.contentSecondary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "RemoteSummary"
                        readonly property bool chosen: !root.useLocal

                        width: parent.width
                        text: root.viewModel ? root.viewModel.remoteSummary : ""
                        font.pixelSize: 12
                        font.weight: chosen ? Font.Bold : Font.Normal
                        color: chosen ? root.chosenHighlight : Theme.contentPrimary
                        wrapMode: Text.Wrap
                    }
                }
            }

            Repeater {
                model: root.viewModel ? root.viewModel.changedFields : []

                Row {
                    id: fieldRow

                    required property var modelData
                    readonly property real valueWidth: (width - 80) / 2

                    objectName: "ChangedField"
                    width: stack.width
                    topPadding: 2
                    bottomPadding: 2

                    Text {
                        objectName: "FieldName"
                        width: 80
                        text: fieldRow.modelData.fieldName
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.contentSecondary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "LocalValue"
                        width: fieldRow.valueWidth
                        text: fieldRow.modelData.localValue
                        font.pixelSize: 11
                        color: Theme.contentPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "RemoteValue"
                        width: fieldRow.valueWidth
                        text: fieldRow.modelData.remoteValue
                        font.pixelSize: 11
                        color: Theme.contentPrimary
                        elide: Text.ElideRight
                    }
                }
            }

            Expander {
                id: details
                objectName: "Details"

                width: stack.width
                header: "Details"
                onToggled: (expanded) => {
                    if (root.viewModel)
                        root.viewModel.isDetailExpanded = expanded
                }

                Binding {
                    target: details
                    property: "expanded"
                    value: root.viewModel ? root.viewModel.isDetailExpanded : false
                }

                Row {
                    id: texts

                    readonly property real columnWidth: (width - spacing) / 2

                    width: details.width
                    spacing: 8
                    topPadding: 4
                    bottomPadding: 4

                    Repeater {
                        model: root.viewModel ? [root.viewModel.compactOursText,
                                                 root.viewModel.compactTheirsText] : []

                        TextEdit {
                            required property string modelData
                            required property int index

                            objectName: index === 0 ? "OursText" : "TheirsText"
                            width: texts.columnWidth
                            text: modelData
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 11
                            font.family: Theme.firstInstalledFamily(
                                ["Cascadia Mono", "Consolas", "Courier New", "monospace"])
                            color: Theme.contentPrimary
                            selectionColor: palette.highlight
                            selectedTextColor: palette.highlightedText
                        }
                    }
                }
            }

            Switch {
                id: keepRemote
                objectName: "KeepRemoteSwitch"

                text: "Keep Remote"
                onToggled: {
                    if (root.viewModel)
                        root.viewModel.useLocal = !keepRemote.checked
                }

                Binding {
                    target: keepRemote
                    property: "checked"
                    value: !root.useLocal
                }

                // On: the accent track; off: an outlined one.
                indicator: Rectangle {
                    implicitWidth: 40
                    implicitHeight: 20
                    x: keepRemote.leftPadding
                    y: (keepRemote.height - height) / 2
                    radius: 10
                    color: keepRemote.checked ? keepRemote.palette.highlight : "transparent"
                    border.width: keepRemote.checked ? 0 : 1
                    border.color: Theme.contentSecondary

                    Rectangle {
                        width: 12
                        height: 12
                        radius: 6
                        x: keepRemote.checked ? parent.width - width - 4 : 4
                        anchors.verticalCenter: parent.verticalCenter
                        color: keepRemote.checked ? keepRemote.palette.highlightedText
                                                  : Theme.contentSecondary
                    }
                }

                contentItem: Text {
                    leftPadding: keepRemote.indicator.width + keepRemote.spacing
                    text: keepRemote.text
                    font: keepRemote.font
                    color: Theme.contentPrimary
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
