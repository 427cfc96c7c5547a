#include "Ui/Converters/CurrencyConverter.h"

#include "Ui/Converters/ConverterValues.h"
#include "Ui/Converters/CurrencyParseHelper.h"
#include "Ui/Converters/ValueText.h"

namespace quintavel {

CurrencyConverter::CurrencyConverter(Form form, QObject* parent)
    : ValueConverter(parent), form_(form) {}

FormatterSlot& CurrencyConverter::SlotOf(Form form) {
  static FormatterSlot display;
  static FormatterSlot signed_form;
  return form == Form::Signed ? signed_form : display;
}

QVariant CurrencyConverter::Convert(const QVariant& value) const {
  if (IsNothing(value)) return QVariant::fromValue(nullptr);
  const auto amount = converter_values::AsDecimal(value);
  const auto formatter = SlotOf(form_).Get();
  if (!amount || formatter == nullptr) return ValueText(value);
  return form_ == Form::Signed ? formatter->FormatSigned(*amount)
                               : formatter->FormatDisplay(*amount);
}

QVariant CurrencyConverter::ConvertBack(const QVariant& value) const {
  return CurrencyParseHelper::ParseDecimal(value, SlotOf(form_).Get().get());
}

}  // namespace quintavel
