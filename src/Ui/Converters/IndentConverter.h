#pragma once

#include "Ui/Converters/Thickness.h"
#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// An integer indentation level to a Thickness 16 pixels to the left per level; anything else is
// level 0. QML: `leftPadding: Converters.indent.convert(level).left`.
class IndentConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Use the shared instance, Converters.indent")

 public:
  using ValueConverter::ValueConverter;

  static Thickness MarginFor(int level);

  QVariant Convert(const QVariant& value) const override;
  // Throws UnsupportedConversionError.
  QVariant ConvertBack(const QVariant& value) const override;
};

}  // namespace quintavel
