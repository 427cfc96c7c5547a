#include "Ui/Converters/CurrencyParseHelper.h"

#include <QString>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel {

namespace {

// Invariant number style: leading and trailing white space, a leading or trailing sign, ","
// between digits of the integer part, one ".". The digits are handed to Decimal's own reader.
std::optional<Decimal> ReadInvariantNumber(QStringView text) {
  text = text.trimmed();
  QString sign;
  if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
    sign = text.front();
    text = text.mid(1);
  } else if (!text.isEmpty() && (text.back() == u'-' || text.back() == u'+')) {
    sign = text.back();
    text = text.chopped(1);
  }
  QString digits;
  digits.reserve(text.size() + 1);
  digits += sign;
  bool seen_point = false;
  bool seen_digit = false;
  for (const QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
      seen_digit = true;
    } else if (c == u',' && !seen_point && seen_digit) {
      continue;
    } else if (c == u'.' && !seen_point) {
      digits += c;
      seen_point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!seen_digit) return std::nullopt;
  return Decimal::TryParse(digits);
}

}  // namespace

QVariant CurrencyParseHelper::ParseDecimal(const QVariant& value,
                                           const ICurrencyFormatter* formatter) {
  if (value.metaType() != QMetaType::fromType<QString>()) return value;
  QString text = value.toString();
  if (formatter != nullptr) {
    const QString symbol = formatter->Config().Symbol;
    if (!symbol.isEmpty()) text.remove(symbol, Qt::CaseSensitive);
  }
  if (const auto number = ReadInvariantNumber(text)) return QVariant::fromValue(*number);
  return value;
}

}  // namespace quintavel
