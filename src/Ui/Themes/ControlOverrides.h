#pragma once

namespace quintavel {

// What the application changes in the standard controls' look, beyond their palette: buttons are
// at least this tall (the Basic style's own buttons already are; controls that replace a
// button's background keep to it), data grids and expanders take the surface, raised and control
// brushes (Expander.qml, and the grids).
struct ControlOverrides {
  static constexpr double kButtonMinHeight = 36;
};

}  // namespace quintavel
