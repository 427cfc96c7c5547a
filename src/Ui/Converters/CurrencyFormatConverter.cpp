#include "Ui/Converters/CurrencyFormatConverter.h"

#include <utility>

namespace quintavel {

CurrencyFormatConverter::CurrencyFormatConverter(QObject* parent)
    : CurrencyConverter(Form::Display, parent) {}

std::shared_ptr<ICurrencyFormatter> CurrencyFormatConverter::Formatter() {
  return SlotOf(Form::Display).Get();
}

void CurrencyFormatConverter::SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter) {
  SlotOf(Form::Display).Set(std::move(formatter));
}

}  // namespace quintavel
