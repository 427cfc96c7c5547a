#include "Ui/Converters/AsOfModeDisplayConverter.h"

#include "Domain/Services/BudgetCalculator.h"
#include "Ui/Converters/ConverterExceptions.h"
#include "Ui/Converters/ConverterValues.h"

namespace quintavel {

QVariant AsOfModeDisplayConverter::Convert(const QVariant& value) const {
  const auto mode = converter_values::AsEnum(value, AsOfMode::Today);
  if (mode == AsOfMode::EndOfMonth) return QStringLiteral("End of Month");
  if (mode == AsOfMode::Today) return QStringLiteral("Today");
  return QStringLiteral("");
}

QVariant AsOfModeDisplayConverter::ConvertBack(const QVariant&) const {
  throw UnsupportedConversionError();
}

}  // namespace quintavel
