#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <optional>

#include "Common/CompactOptional.h"
#include "Common/Decimal.h"
#include "Domain/ValueObjects/Commodity.h"
#include "Domain/ValueObjects/SymbolPosition.h"

namespace quintavel {

// An exact decimal quantity of one commodity.
class Money {
 public:
  // 0 of the default commodity, as Zero().
  Money();
  // The default commodity ("USD").
  explicit Money(Decimal amount);
  Money(Decimal amount, quintavel::Commodity commodity);

  // "USD": the commodity of an amount built without one.
  static const quintavel::Commodity& DefaultCommodity();
  // 0 "USD".
  static Money Zero();

  Decimal Amount;
  quintavel::Commodity Commodity;

  bool IsZero() const noexcept { return Amount.IsZero(); }

  // Both operands must have the same commodity (ordinal); otherwise InvalidStateError
  // "Cannot operate on different currencies: <left> and <right>". The result has the left
  // operand's commodity.
  friend Money operator+(const Money& left, const Money& right);
  friend Money operator-(const Money& left, const Money& right);

  // Numerically equal amounts (1.5 == 1.50) and ordinal-equal commodities.
  friend bool operator==(const Money&, const Money&) = default;

  // The journal form: `position` Before gives the commodity immediately followed by the number
  // ("$-1,234.50"); After and None give the number, one blank and the commodity ("0.12345 BTC").
  // The number is the same whatever the locale: "-" before a negative number, "," between
  // groups of three integer digits, "." as decimal point, at least two decimals and every further
  // nonzero decimal the amount carries, so writing never rounds.
  // With `decimal_mark` ',' (a commodity the journal declares with a decimal comma) the roles of
  // "," and "." are swapped: "1.234,50". A symbol holding digits, white space or number
  // punctuation is written in double quotes, as hledger reads it.
  QString ToHledger(SymbolPosition position,
                    std::optional<QChar> decimal_mark = std::nullopt) const;
  // Whether ToHledger(position, decimal_mark) gives exactly `text`, answered without building
  // that text (a load asks it of every amount it reads).
  bool SpellsAs(QStringView text, SymbolPosition position,
                std::optional<QChar> decimal_mark = std::nullopt) const noexcept;
  // The display form, as ToString().
  QString ToHledger() const;
  // The display form: a commodity of symbols only ("$", "€") immediately before the number, any
  // other commodity (letters, or empty) after it and one blank. Two decimals, rounded half away
  // from zero, with the user's current locale's separators.
  QString ToString() const;

  // Reads an amount as written in a journal: "$1,234.56", "-$12", "EUR 12.50", "12.50 EUR",
  // "5.00€", "10EUR", "10 \"S&P 500\"" (the symbol without its quotes), "12" (a bare number has
  // Commodity::None()). Nothing for unreadable text or a number beyond the decimal range; never
  // throws.
  // `decimal_mark` is the number form declared for the commodity, when there is one: with ','
  // a "." groups digits and "," is the decimal point ("1.234,56"); with '.' every "," groups
  // digits. Without it, where both "." and "," occur the last one is the decimal point
  // ("1.234,56" and "1,234.56"); a mark that occurs more than once groups digits; a lone comma
  // not followed by exactly three digits is the decimal point: "12,50 €" is 12.50, "1,000" is
  // 1000.
  static std::optional<Money> TryParse(QStringView text,
                                       std::optional<QChar> decimal_mark = std::nullopt) noexcept;
};

// The decimal in the user's current locale's number form, every digit kept, no group separators:
// for the debugging texts of records that hold rates.
QString ToLocaleNumberText(Decimal value);

inline std::size_t qHash(const Money& money, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, money.Amount, money.Commodity);
}

// An optional amount needs no flag of its own (a posting keeps one for its amount): its
// decimal's scale byte marks storage holding no amount.
template <>
struct CompactOptionalNiche<Money> {
  static constexpr std::size_t kAt = offsetof(Money, Amount) + Decimal::ScaleOffset();
  static constexpr void MarkEmpty(unsigned char* storage) noexcept {
    storage[kAt] = Decimal::kNoValueScale;
  }
  static bool IsEmpty(const unsigned char* storage) noexcept {
    return storage[kAt] == Decimal::kNoValueScale;
  }
};
static_assert(sizeof(void*) != 8 || sizeof(CompactOptional<Money>) == sizeof(Money));

}  // namespace quintavel

template <>
struct std::hash<quintavel::Money> {
  std::size_t operator()(const quintavel::Money& money) const noexcept {
    return quintavel::qHash(money);
  }
};
