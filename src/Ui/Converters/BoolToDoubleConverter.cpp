#include "Ui/Converters/BoolToDoubleConverter.h"

#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant BoolToDoubleConverter::Convert(const QVariant& value) const {
  return converter_values::AsBool(value).value_or(false) ? true_value_ : false_value_;
}

}  // namespace quintavel
