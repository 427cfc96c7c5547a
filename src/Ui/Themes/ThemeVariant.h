#pragma once

#include <QString>

namespace quintavel {

// The UI framework's two looks of its standard controls.
enum class ThemeVariant {
  Light = 0,
  Dark = 1,
};

inline QString ToText(ThemeVariant variant) {
  return variant == ThemeVariant::Light ? QStringLiteral("Light") : QStringLiteral("Dark");
}

}  // namespace quintavel
