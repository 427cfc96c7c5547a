import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    BoolToBlurEffectConverter {
        id: blur
        radius: 10
    }

    BlurredArea {
        objectName: "blurredArea"
        anchors.fill: parent
        effect: blur.convert(root.viewModel ? root.viewModel.isSaving : false)

        Rectangle {
            width: 200
            height: 100
            color: Theme.accentPrimary
        }
    }
}
