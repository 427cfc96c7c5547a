/*
 * Formats amounts as text with the configured currency symbol. The configuration is an immutable
 * object behind a shared pointer: the mutex guards only the pointer, and formatting runs on a
 * snapshot outside the lock. SetConfig can therefore swap in a new one while other threads are
 * still formatting with the old.
 */
#include "Application/Services/CurrencyFormatter.h"

#include <utility>

#include "Domain/ValueObjects/DigitGrouping.h"

namespace quintavel {
namespace {

// The invariant text of a number ("-1234.50") with "," between groups of three integer digits.
QString Grouped(const QString& invariant) { return GroupDigits(invariant, u",", u".", u"-"); }

// Halves round away from zero: 1234.565 becomes "1,234.57".
QString TwoDecimals(Decimal amount) {
  return Grouped(amount.ToFixed(2, MidpointRounding::AwayFromZero));
}

}  // namespace

CurrencyFormatter::CurrencyFormatter()
    : CurrencyFormatter(CurrencyConfig{QStringLiteral("$"), SymbolPosition::Before}) {}

CurrencyFormatter::CurrencyFormatter(CurrencyConfig config)
    : config_(std::make_shared<const CurrencyConfig>(std::move(config))) {}

std::shared_ptr<const CurrencyConfig> CurrencyFormatter::Snapshot() const {
  const std::lock_guard lock(mutex_);
  return config_;
}

CurrencyConfig CurrencyFormatter::Config() const { return *Snapshot(); }

void CurrencyFormatter::SetConfig(CurrencyConfig config) {
  // Allocated before the lock is taken, so the lock covers no more than the swap.
  auto replacement = std::make_shared<const CurrencyConfig>(std::move(config));
  const std::lock_guard lock(mutex_);
  config_.swap(replacement);
  // The old configuration is released after the lock, by `replacement`'s destructor.
}

// Takes the configuration as an argument so that callers can pass the snapshot they hold. The text
// is not examined: "-5.00" becomes "$-5.00" with the symbol before, and the symbol follows after a
// space when placed after.
QString CurrencyFormatter::Wrap(const CurrencyConfig& config, QStringView text) {
  switch (config.Position) {
    case SymbolPosition::Before:
      return config.Symbol + text.toString();
    case SymbolPosition::After:
      return text.toString() + u' ' + config.Symbol;
    case SymbolPosition::None:
      break;
  }
  return text.toString();
}

QString CurrencyFormatter::Wrap(QStringView text) const { return Wrap(*Snapshot(), text); }

QString CurrencyFormatter::FormatDisplay(Decimal amount) const {
  return Wrap(*Snapshot(), TwoDecimals(amount));
}

QString CurrencyFormatter::FormatSigned(Decimal amount) const {
  // Held for the whole call, so position and symbol come from the same configuration.
  const auto config = Snapshot();
  const QString sign = amount.Sign() < 0 ? QStringLiteral("-") : QString();
  // The sign is split off and put back next to the digits: -1234.5 gives "$-1,234.50".
  const QString number = TwoDecimals(amount.Abs());
  switch (config->Position) {
    case SymbolPosition::Before:
      return config->Symbol + sign + number;
    case SymbolPosition::After:
      return sign + number + u' ' + config->Symbol;
    case SymbolPosition::None:
      break;
  }
  return sign + number;
}

QString CurrencyFormatter::FormatNoDecimals(Decimal amount) const {
  // Rounds to whole units before grouping, so 1234.5 shows as "$1,235" and -2.5 as "$-3".
  return Wrap(*Snapshot(), Grouped(amount.ToFixed(0, MidpointRounding::AwayFromZero)));
}

}  // namespace quintavel
