#include "Ui/ViewModels/SignedAmountText.h"

#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Converters/CurrencyFormatConverter.h"

namespace quintavel {

QString FormatN2(Decimal magnitude) {
  const QString fixed = magnitude.ToFixed(2, MidpointRounding::AwayFromZero);
  QStringView digits(fixed);
  const bool negative = digits.startsWith(u'-');
  if (negative) digits = digits.mid(1);
  const qsizetype dot = digits.indexOf(u'.');
  const QStringView integer = dot < 0 ? digits : digits.first(dot);
  QString text;
  text.reserve(fixed.size() + fixed.size() / 3);
  if (negative) text += u'-';
  for (qsizetype i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += u',';
    text += integer[i];
  }
  if (dot >= 0) text += digits.mid(dot);
  return text;
}

QString FormatSignedAmount(Decimal amount, const QString& currency) {
  const auto formatter = CurrencyFormatConverter::Formatter();
  if (formatter && CurrencyEquivalence::AreSame(formatter->Config().Symbol, currency)) {
    return formatter->FormatSigned(amount);
  }
  return (amount.Sign() < 0 ? QStringLiteral("-") : QString()) + FormatN2(amount.Abs()) + u' ' +
         currency;
}

}  // namespace quintavel
