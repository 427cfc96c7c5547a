#include "Ui/Converters/CurrencySignedConverter.h"

#include <utility>

namespace quintavel {

CurrencySignedConverter::CurrencySignedConverter(QObject* parent)
    : CurrencyConverter(Form::Signed, parent) {}

std::shared_ptr<ICurrencyFormatter> CurrencySignedConverter::Formatter() {
  return SlotOf(Form::Signed).Get();
}

void CurrencySignedConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  SlotOf(Form::Signed).Set(std::move(formatter));
}

}  // namespace quintavel
