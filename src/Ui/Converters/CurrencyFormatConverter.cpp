#include "Ui/Converters/CurrencyFormatConverter.h"

#include <utility>

#include "Ui/Converters/ConverterValues.h"
#include "Ui/Converters/CurrencyParseHelper.h"
#include "Ui/Converters/FormatterSlot.h"
#include "Ui/Converters/ValueText.h"

namespace quintavel {

namespace {

FormatterSlot& Slot() {
  static FormatterSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<ICurrencyFormatter> CurrencyFormatConverter::Formatter() { return Slot().Get(); }

void CurrencyFormatConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  Slot().Set(std::move(formatter));
}

QVariant CurrencyFormatConverter::Convert(const QVariant& value) const {
  if (IsNothing(value)) return QVariant::fromValue(nullptr);
  const auto amount = converter_values::AsDecimal(value);
  const auto formatter = Formatter();
  if (!amount || formatter == nullptr) return ValueText(value);
  return formatter->FormatDisplay(*amount);
}

QVariant CurrencyFormatConverter::ConvertBack(const QVariant& value) const {
  return CurrencyParseHelper::ParseDecimal(value, Formatter().get());
}

}  // namespace quintavel
