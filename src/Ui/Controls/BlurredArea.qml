import QtQuick

// Draws its content blurred while `effect` holds a blurEffect (BoolToBlurEffectConverter's
// result), and plainly while it is undefined. The blur renders the content into a texture
// `radius / 2` times smaller and draws it back smoothly scaled, which works with every scene
// graph back end (the software one has no shader effects).
Item {
    id: root

    property var effect
    default property alias content: container.data
    readonly property real radius: root.effect !== undefined && root.effect !== null
                                   ? root.effect.radius : 0

    Item {
        id: container
        objectName: "BlurredContent"

        readonly property real factor: Math.max(1, root.radius / 2)

        anchors.fill: parent
        layer.enabled: root.radius > 0
        layer.smooth: true
        layer.mipmap: true
        // Whole pixels: the texture size is a QSize, and Qt.size makes a QSizeF.
        layer.textureSize.width: Math.max(1, Math.round(container.width / container.factor))
        layer.textureSize.height: Math.max(1, Math.round(container.height / container.factor))
    }
}
