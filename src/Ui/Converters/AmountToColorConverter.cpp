#include "Ui/Converters/AmountToColorConverter.h"

#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant AmountToColorConverter::Convert(const QVariant& value) const {
  const auto amount = converter_values::AsDecimal(value);
  SolidColorBrush* brush = zero_brush_;
  if (amount && amount->Sign() > 0) brush = positive_brush_;
  if (amount && amount->Sign() < 0) brush = negative_brush_;
  return QVariant::fromValue(brush);
}

}  // namespace quintavel
