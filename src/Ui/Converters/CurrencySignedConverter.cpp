#include "Ui/Converters/CurrencySignedConverter.h"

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

std::shared_ptr<ICurrencyFormatter> CurrencySignedConverter::Formatter() { return Slot().Get(); }

void CurrencySignedConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  Slot().Set(std::move(formatter));
}

QVariant CurrencySignedConverter::Convert(const QVariant& value) const {
  if (IsNothing(value)) return QVariant::fromValue(nullptr);
  const auto amount = converter_values::AsDecimal(value);
  const auto formatter = Formatter();
  if (!amount || formatter == nullptr) return ValueText(value);
  return formatter->FormatSigned(*amount);
}

QVariant CurrencySignedConverter::ConvertBack(const QVariant& value) const {
  return CurrencyParseHelper::ParseDecimal(value, Formatter().get());
}

}  // namespace quintavel
