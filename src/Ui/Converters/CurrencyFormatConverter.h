#pragma once

#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// A Decimal to its text by the formatter in the process-wide slot, with FormatDisplay
// ("$-1,234.50"); null for null; any other value, or a Decimal while the slot is empty, to its own
// text. Converts typed text back with CurrencyParseHelper. The slot is read at every conversion, so
// a view that converts again after a currency change shows the new symbol.
class CurrencyFormatConverter : public ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Use the shared instance, Converters.currencyFormat")

 public:
  using ValueConverter::ValueConverter;

  // The formatter the converter uses; empty until the currency service is created. Any thread.
  static std::shared_ptr<ICurrencyFormatter> Formatter();
  static void SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter);

  QVariant Convert(const QVariant& value) const override;
  QVariant ConvertBack(const QVariant& value) const override;
};

}  // namespace quintavel
