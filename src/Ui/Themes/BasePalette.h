#pragma once

#include <QRgb>
#include <span>
#include <string_view>

namespace quintavel {

// One named colour of a fixed table: `argb` is 0xAARRGGBB.
struct NamedColor {
  std::u16string_view Name;
  QRgb Argb;
};

// The application's 42 base colours, which the semantic brushes are built from.
class BasePalette {
 public:
  BasePalette() = delete;
  static std::span<const NamedColor> Colors();
};

}  // namespace quintavel
