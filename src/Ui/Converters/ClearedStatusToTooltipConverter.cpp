#include "Ui/Converters/ClearedStatusToTooltipConverter.h"

#include "Domain/ValueObjects/ClearedStatus.h"
#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant ClearedStatusToTooltipConverter::Convert(const QVariant& value) const {
  const auto status = converter_values::AsEnum(value, ClearedStatus::Cleared);
  if (!status) return QVariant::fromValue(nullptr);
  switch (*status) {
    case ClearedStatus::Uncleared:
      return QStringLiteral("New record. Click to mark as Pending");
    case ClearedStatus::Pending:
      return QStringLiteral("Pending record. Click to mark as Cleared");
    case ClearedStatus::Cleared:
      return QStringLiteral("Cleared record. Click to mark as New");
  }
  return QVariant::fromValue(nullptr);
}

}  // namespace quintavel
