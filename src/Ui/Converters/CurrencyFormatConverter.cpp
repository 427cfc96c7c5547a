#include "Ui/Converters/CurrencyFormatConverter.h"

#include <utility>

namespace quintavel {

namespace {

FormatterSlot& Slot() {
  static FormatterSlot slot;
  return slot;
}

}  // namespace

CurrencyFormatConverter::CurrencyFormatConverter(QObject* parent)
    : CurrencyConverter(Form::Display, Slot(), parent) {}

std::shared_ptr<ICurrencyFormatter> CurrencyFormatConverter::Formatter() { return Slot().Get(); }

void CurrencyFormatConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  Slot().Set(std::move(formatter));
}

}  // namespace quintavel
