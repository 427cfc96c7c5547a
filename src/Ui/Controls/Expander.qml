import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quintavel.Ui

// A header that shows or hides the content under it. Clicking the header toggles `expanded`; a
// view keeps a view model in step with `Binding` on `expanded` and `onToggled`.
Rectangle {
    id: root

    property string header: ""
    property bool expanded: false
    property real contentPadding: 0
    default property alias content: contentArea.data

    signal toggled(bool expanded)

    color: Theme.surfaceRaised
    radius: 4
    // The content takes the width the expander is given.
    implicitWidth: headerButton.implicitWidth
    implicitHeight: headerButton.implicitHeight
                    + (expanded ? contentArea.implicitHeight + 2 * contentPadding : 0)

    Button {
        id: headerButton
        objectName: "ExpanderHeader"

        anchors.left: parent.left
        anchors.right: parent.right
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true

        onClicked: {
            root.expanded = !root.expanded
            root.toggled(root.expanded)
        }

        background: Rectangle {
            implicitHeight: Theme.buttonMinHeight
            radius: 4
            color: Theme.controlBg
            opacity: headerButton.hovered ? 0.85 : 1
        }

        contentItem: RowLayout {
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: root.header
                color: Theme.contentPrimary
                font.pixelSize: 13
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }

            Text {
                text: MaterialIcons.glyph(root.expanded ? "ChevronUp" : "ChevronDown")
                font.family: MaterialIcons.fontFamily
                font.pixelSize: 16
                color: Theme.contentSecondary
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Item {
        id: contentArea

        x: root.contentPadding
        y: headerButton.height + root.contentPadding
        width: root.width - 2 * root.contentPadding
        height: implicitHeight
        implicitHeight: childrenRect.height
        visible: root.expanded
    }
}
