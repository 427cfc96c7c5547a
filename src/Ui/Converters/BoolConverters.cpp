#include "Ui/Converters/BoolConverters.h"

#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant BoolToOpacityConverter::Convert(const QVariant& value) const {
  const auto flag = converter_values::AsBool(value);
  if (!flag) return {};
  return *flag ? 1.0 : 0.5;
}

BoolConverters::BoolConverters(QObject* parent)
    : QObject(parent), to_opacity_(new BoolToOpacityConverter(this)) {}

const ValueConverter& BoolConverters::ToOpacity() {
  static const BoolToOpacityConverter converter;
  return converter;
}

}  // namespace quintavel
