#include "Ui/ViewModels/SignedAmountText.h"

#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/DigitGrouping.h"
#include "Ui/Converters/CurrencyFormatConverter.h"

namespace quintavel {

QString FormatN2(Decimal magnitude) {
  return GroupDigits(magnitude.ToFixed(2, MidpointRounding::AwayFromZero), u",", u".", u"-");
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
