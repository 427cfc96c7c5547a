#pragma once

#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Ui/Converters/CurrencyConverter.h"

namespace quintavel {

// The currency converter in the form of FormatDisplay ("$-1,234.50"), with a formatter slot of its
// own.
class CurrencyFormatConverter : public quintavel::CurrencyConverter {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Use the shared instance, Converters.currencyFormat")

 public:
  explicit CurrencyFormatConverter(QObject* parent = nullptr);

  // The formatter the converter uses; empty until the currency service is created. Any thread.
  static std::shared_ptr<ICurrencyFormatter> Formatter();
  static void SetFormatter(std::shared_ptr<ICurrencyFormatter> formatter);
};

}  // namespace quintavel
