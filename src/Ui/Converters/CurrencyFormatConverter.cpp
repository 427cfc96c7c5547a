#include "Ui/Converters/CurrencyFormatConverter.h"

#include <mutex>
#include <utility>

#include "Ui/Converters/ConverterValues.h"
#include "Ui/Converters/CurrencyParseHelper.h"
#include "Ui/Converters/ValueText.h"

namespace quintavel {

namespace {

std::mutex& SlotMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ICurrencyFormatter>& Slot() {
  static std::shared_ptr<ICurrencyFormatter> formatter;
  return formatter;
}

}  // namespace

std::shared_ptr<ICurrencyFormatter> CurrencyFormatConverter::Formatter() {
  const std::lock_guard lock(SlotMutex());
  return Slot();
}

void CurrencyFormatConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  const std::lock_guard lock(SlotMutex());
  Slot() = std::move(formatter);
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
