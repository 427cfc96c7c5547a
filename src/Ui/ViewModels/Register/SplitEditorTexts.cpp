/*
 * Derives the split editor's wording and checks from the account, amount and currency of its
 * lines. The functions keep no state, and they compare currencies through
 * CurrencyEquivalence::AreSame rather than as plain strings.
 */
#include "Ui/ViewModels/Register/SplitEditorTexts.h"

#include <algorithm>

#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

QString SplitEditorTexts::BalanceKind(const std::vector<SplitLineFigures>& lines,
                                      const std::function<bool(const QString&)>& is_currency) {
  std::vector<const SplitLineFigures*> considered;
  for (const SplitLineFigures& line : lines) {
    // A line with a blank account and a zero amount has no say in the kind, so a row not yet
    // filled in does not turn a transfer into an exchange.
    if (!line.AccountName.trimmed().isEmpty() || !line.Amount.IsZero()) considered.push_back(&line);
  }
  const QString transfer = QStringLiteral("Transfer");
  const QString exchange = QStringLiteral("Exchange");
  if (considered.size() <= 1) return transfer;
  const QString first = considered.front()->Currency;
  if (std::all_of(considered.begin(), considered.end(), [&](const SplitLineFigures* line) {
        return CurrencyEquivalence::AreSame(line->Currency, first);
      })) {
    return transfer;
  }
  if (considered.size() > 2) return exchange;
  const bool a = is_currency(considered[0]->Currency);
  const bool b = is_currency(considered[1]->Currency);
  // Two currencies or two securities are an exchange; past this test exactly one side is a
  // security.
  if (a == b) return exchange;
  const SplitLineFigures* security = a ? considered[1] : considered[0];
  // A currency line of -100 against a security line of 5 gives "Buy", and 100 against -5 gives
  // "Sell". A security amount still at zero counts as "Buy".
  return security->Amount.Sign() < 0 ? QStringLiteral("Sell") : QStringLiteral("Buy");
}

bool SplitEditorTexts::HasOffsettingLines(const std::vector<SplitLineFigures>& lines) {
  bool negative = false;
  bool positive = false;
  // A zero amount counts for neither side.
  for (const SplitLineFigures& line : lines) {
    negative = negative || line.Amount.Sign() < 0;
    positive = positive || line.Amount.Sign() > 0;
  }
  return negative && positive;
}

// Unlike BalanceKind, this counts blank lines too, so an empty line in another currency makes it
// false.
bool SplitEditorTexts::IsSingleCommodity(const std::vector<SplitLineFigures>& lines) {
  if (lines.empty()) return true;
  const QString first = lines.front().Currency;
  return std::all_of(lines.begin(), lines.end(), [&](const SplitLineFigures& line) {
    return CurrencyEquivalence::AreSame(line.Currency, first);
  });
}

QString SplitEditorTexts::Remaining(const Decimal& remaining, bool needs_offset) {
  if (needs_offset) return QStringLiteral("One amount must be negative, the other positive");
  // The sign is written here and the number formatted from its absolute value, so the minus stands
  // directly before the digits.
  return QStringLiteral("Remaining: ") + (remaining.Sign() < 0 ? QStringLiteral("-") : QString()) +
         FormatN2(remaining.Abs());
}

}  // namespace quintavel
