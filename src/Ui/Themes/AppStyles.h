#pragma once

#include <QRgb>
#include <span>
#include <string_view>

#include "Ui/Themes/BasePalette.h"

namespace quintavel {

// A semantic brush: its key, the colour (of the base palette or the theme colours) it is first
// built from, and its opacity.
struct SemanticBrush {
  std::u16string_view Key;
  std::u16string_view Source;
  double Opacity = 1.0;
};

// The application styles: seven theme colours with the default theme's values, the semantic
// brushes every view takes its colours from, and the row height of the plan and the accounts
// list. Applying a theme recolours some brushes; it never changes the theme colours here.
class AppStyles {
 public:
  AppStyles() = delete;

  static constexpr double kListRowHeight = 33;

  static std::span<const NamedColor> ThemeColors();
  static std::span<const SemanticBrush> Brushes();
};

}  // namespace quintavel
