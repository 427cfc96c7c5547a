/*
 * Parses amounts that arrive as invariant text and formats them for the register, and words the
 * tooltip of the status dot. A missing amount or one that does not parse gives an empty text, so a
 * cell stays blank instead of showing an error.
 */
#include "Ui/Views/Register/RecordFormat.h"

#include "Common/Decimal.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

QString RecordFormat::amount(const QVariant& invariant_text) {
  if (!invariant_text.isValid() || invariant_text.isNull()) return {};
  const auto value = Decimal::TryParse(invariant_text.toString());
  return value ? FormatN2(*value) : QString();
}

QString RecordFormat::amountIn(const QVariant& invariant_text, const QString& commodity) {
  // An empty commodity counts as the program's own currency, so no symbol is added for it.
  if (commodity.isEmpty() ||
      CurrencyEquivalence::AreSame(commodity, RecordRowViewModel::CurrencySymbol())) {
    return amount(invariant_text);
  }
  if (!invariant_text.isValid() || invariant_text.isNull()) return {};
  const auto value = Decimal::TryParse(invariant_text.toString());
  return value ? value->ToString() + u' ' + commodity : QString();
}

QString RecordFormat::statusTooltip(int status) {
  switch (status) {
    case 0:
      return QStringLiteral("New record. Click to mark as Pending");
    case 1:
      return QStringLiteral("Pending record. Click to mark as Cleared");
    // Takes 2 and also every unknown number, so a tooltip is given for whatever status comes in.
    default:
      return QStringLiteral("Cleared record. Click to mark as New");
  }
}

}  // namespace quintavel
