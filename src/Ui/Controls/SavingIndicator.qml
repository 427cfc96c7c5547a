pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quintavel.Ui

// A small floating badge, "Saving...", at the bottom right of the space it is given
// (`anchors.fill: parent` over a screen), shown while `isSaving`. None of its parts takes pointer
// input, so clicks reach what lies beneath.
Item {
    id: root
    objectName: "Root"

    property bool isSaving: false

    visible: root.isSaving
    implicitWidth: badge.implicitWidth + 16
    implicitHeight: badge.implicitHeight + 16

    // The shadow "0 1 3 0 #20000000": one pixel down, softened over three.
    Repeater {
        model: 3

        Rectangle {
            required property int index

            x: badge.x - index
            y: badge.y + 1 - index
            width: badge.width + 2 * index
            height: badge.height + 2 * index
            radius: badge.radius + index
            color: Qt.rgba(0, 0, 0, 0.125 / (index + 1.5))
        }
    }

    Rectangle {
        id: badge
        objectName: "Badge"

        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        implicitWidth: row.implicitWidth + 20
        implicitHeight: row.implicitHeight + 12
        color: Theme.surfaceRaised
        border.color: Theme.borderSubtle
        border.width: 1
        radius: 6

        RowLayout {
            id: row

            anchors.centerIn: parent
            spacing: 8

            // An indeterminate progress bar: an accent stripe sweeping across a faint track.
            Rectangle {
                id: progress
                objectName: "Progress"

                property real phase

                Layout.preferredWidth: 60
                Layout.preferredHeight: 4
                Layout.alignment: Qt.AlignVCenter
                radius: 2
                clip: true
                color: palette.midlight
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Saving"

                NumberAnimation on phase {
                    from: 0
                    to: 1
                    duration: 1200
                    loops: Animation.Infinite
                    running: root.visible
                }

                Rectangle {
                    width: progress.width * 0.4
                    height: progress.height
                    x: -width + progress.phase * (progress.width + width)
                    radius: 2
                    color: progress.palette.highlight
                }
            }

            Text {
                Layout.alignment: Qt.AlignVCenter
                text: "Saving..."
                color: Theme.contentSecondary
            }
        }
    }
}
