#pragma once

#include "Ui/Converters/FormatterSlot.h"
#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// A Decimal to its text by the formatter in a process-wide slot, in the converter's form; null
// for null; any other value, or a Decimal while the slot is empty, to its own text. Converts
// typed text back with CurrencyParseHelper. The slot is read at every conversion, so a view that
// converts again after a currency change shows the new symbol.
class CurrencyConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum class Form {
    // FormatDisplay: "$-1,234.50".
    Display,
    // FormatSigned, the sign after a leading symbol: "$-5.00".
    Signed,
  };

  QVariant Convert(const QVariant& value) const override;
  QVariant ConvertBack(const QVariant& value) const override;

 protected:
  CurrencyConverter(Form form, QObject* parent);

  // The process-wide formatter slot of each form (each form has its own).
  static FormatterSlot& SlotOf(Form form);

 private:
  Form form_;
};

}  // namespace quintavel
