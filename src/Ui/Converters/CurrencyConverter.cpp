#include "Ui/Converters/CurrencyConverter.h"

#include "Ui/Converters/ConverterValues.h"
#include "Ui/Converters/CurrencyParseHelper.h"
#include "Ui/Converters/ValueText.h"

namespace quintavel {

CurrencyConverter::CurrencyConverter(Form form, const FormatterSlot& slot, QObject* parent)
    : ValueConverter(parent), form_(form), slot_(slot) {}

QVariant CurrencyConverter::Convert(const QVariant& value) const {
  if (IsNothing(value)) return QVariant::fromValue(nullptr);
  const auto amount = converter_values::AsDecimal(value);
  const auto formatter = slot_.Get();
  if (!amount || formatter == nullptr) return ValueText(value);
  return form_ == Form::Signed ? formatter->FormatSigned(*amount)
                               : formatter->FormatDisplay(*amount);
}

QVariant CurrencyConverter::ConvertBack(const QVariant& value) const {
  return CurrencyParseHelper::ParseDecimal(value, slot_.Get().get());
}

}  // namespace quintavel
