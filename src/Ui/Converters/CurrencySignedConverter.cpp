#include "Ui/Converters/CurrencySignedConverter.h"

#include <utility>

namespace quintavel {

namespace {

FormatterSlot& Slot() {
  static FormatterSlot slot;
  return slot;
}

}  // namespace

CurrencySignedConverter::CurrencySignedConverter(QObject* parent)
    : CurrencyConverter(Form::Signed, Slot(), parent) {}

std::shared_ptr<ICurrencyFormatter> CurrencySignedConverter::Formatter() { return Slot().Get(); }

void CurrencySignedConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  Slot().Set(std::move(formatter));
}

}  // namespace quintavel
