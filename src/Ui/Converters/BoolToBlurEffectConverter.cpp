#include "Ui/Converters/BoolToBlurEffectConverter.h"

#include "Ui/Converters/BlurEffect.h"
#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant BoolToBlurEffectConverter::Convert(const QVariant& value) const {
  if (!converter_values::AsBool(value).value_or(false)) return {};
  return QVariant::fromValue(BlurEffect{radius_});
}

}  // namespace quintavel
