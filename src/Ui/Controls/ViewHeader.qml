import QtQuick
import Quintavel.Ui

// The header bar of a screen: the header background, and the theme's header variant for the
// controls inside it (light text and buttons on the dark header of a light theme).
Rectangle {
    id: root

    readonly property VariantPalette headerPalette: Theme.headerPalette

    color: Theme.headerBg

    palette.window: root.headerPalette.window
    palette.windowText: root.headerPalette.windowText
    palette.base: root.headerPalette.base
    palette.alternateBase: root.headerPalette.alternateBase
    palette.text: root.headerPalette.text
    palette.button: root.headerPalette.button
    palette.buttonText: root.headerPalette.buttonText
    palette.brightText: root.headerPalette.brightText
    palette.light: root.headerPalette.light
    palette.midlight: root.headerPalette.midlight
    palette.mid: root.headerPalette.mid
    palette.dark: root.headerPalette.dark
    palette.shadow: root.headerPalette.shadow
    palette.highlight: root.headerPalette.highlight
    palette.highlightedText: root.headerPalette.highlightedText
    palette.placeholderText: root.headerPalette.placeholderText
    palette.toolTipBase: root.headerPalette.toolTipBase
    palette.toolTipText: root.headerPalette.toolTipText
}
