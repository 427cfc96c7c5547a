#include "Ui/Converters/ClearedStatusToBrushConverter.h"

#include "Domain/ValueObjects/ClearedStatus.h"
#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant ClearedStatusToBrushConverter::Convert(const QVariant& value) const {
  const auto status = converter_values::AsEnum(value, ClearedStatus::Cleared);
  SolidColorBrush* brush = uncleared_brush_;
  if (status == ClearedStatus::Pending) brush = pending_brush_;
  if (status == ClearedStatus::Cleared) brush = cleared_brush_;
  return QVariant::fromValue(brush);
}

}  // namespace quintavel
