#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// The plan's AsOfMode to its label: "End of Month", "Today", anything else the empty text.
class AsOfModeDisplayConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Use the shared instance, Converters.asOfModeDisplay")

 public:
  using ValueConverter::ValueConverter;
  QVariant Convert(const QVariant& value) const override;
  // Throws UnsupportedConversionError.
  QVariant ConvertBack(const QVariant& value) const override;
};

}  // namespace quintavel
