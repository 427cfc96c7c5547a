#include "Ui/Converters/BoolToColorConverter.h"

#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant BoolToColorConverter::Convert(const QVariant& value) const {
  return QVariant::fromValue(converter_values::AsBool(value).value_or(false) ? true_brush_
                                                                             : false_brush_);
}

}  // namespace quintavel
