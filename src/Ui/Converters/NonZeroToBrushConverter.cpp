#include "Ui/Converters/NonZeroToBrushConverter.h"

#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant NonZeroToBrushConverter::Convert(const QVariant& value) const {
  static const Decimal kHalfCent = Decimal::Parse(u"0.005");
  const auto amount = converter_values::AsDecimal(value);
  return QVariant::fromValue(amount && amount->Abs() >= kHalfCent ? non_zero_brush_ : zero_brush_);
}

}  // namespace quintavel
