#include "Domain/ValueObjects/Money.h"

#include <QLocale>
#include <algorithm>
#include <utility>

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/DecimalComma.h"

namespace quintavel {
namespace {

// Splits the invariant text of a number ("-1234.50") and writes it again with `group` between
// groups of three integer digits, `point` as decimal point and `minus` in front.
QString Regroup(const QString& invariant, QStringView group, QStringView point, QStringView minus) {
  QStringView digits(invariant);
  const bool negative = digits.startsWith(u'-');
  if (negative) digits = digits.mid(1);
  const qsizetype dot = digits.indexOf(u'.');
  const QStringView integer = dot < 0 ? digits : digits.first(dot);
  QString text;
  text.reserve(invariant.size() + invariant.size() / 3 * group.size() + minus.size());
  if (negative) text += minus;
  for (qsizetype i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += group;
    text += integer[i];
  }
  if (dot >= 0) {
    text += point;
    text += digits.mid(dot + 1);
  }
  return text;
}

QString JournalNumber(Decimal amount) {
  const Decimal trimmed = amount.Normalize();
  const int decimals = std::max(2, trimmed.Scale());
  // Never fewer decimals than the amount carries, so this pads and never rounds.
  return Regroup(trimmed.ToFixed(decimals, MidpointRounding::AwayFromZero), u",", u".", u"-");
}

bool HasLetter(QStringView text) {
  for (const QChar c : text) {
    if (c.isLetter()) return true;
  }
  return false;
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// One number of an amount: digits with separators, an optional sign, nothing else.
std::optional<Decimal> ReadNumber(QStringView text, std::optional<QChar> decimal_mark) {
  QString plain;
  plain.reserve(text.size());
  if (decimal_mark == u',') {
    for (const QChar c : text) {
      if (c == u'.') continue;
      plain += c == u',' ? QChar(u'.') : c;
    }
    return Decimal::TryParse(plain);
  }
  const bool comma_is_point = !decimal_mark && IsLoneDecimalComma(text);
  for (const QChar c : text) {
    if (c == u',') {
      if (comma_is_point) plain += u'.';
    } else {
      plain += c;
    }
  }
  return Decimal::TryParse(plain);
}

}  // namespace

bool IsLoneDecimalComma(QStringView number) noexcept {
  if (number.contains(u'.') || number.count(u',') != 1) return false;
  // European amounts ("12,50 €") would otherwise read a hundred times too large. A single
  // comma that is not followed by exactly three digits cannot be separating thousands, so it
  // is the decimal point; "1,000" and "1,234" still group digits.
  const QStringView after = number.mid(number.indexOf(u',') + 1);
  bool three_digits = after.size() == 3;
  for (const QChar c : after) three_digits = three_digits && IsAsciiDigit(c);
  return !three_digits;
}

Money::Money() : Money(Decimal::Zero) {}

Money::Money(Decimal amount) : Amount(amount), Commodity(DefaultCommodity()) {}

Money::Money(Decimal amount, quintavel::Commodity commodity)
    : Amount(amount), Commodity(std::move(commodity)) {}

const quintavel::Commodity& Money::DefaultCommodity() {
  static const quintavel::Commodity usd(QStringLiteral("USD"));
  return usd;
}

Money Money::Zero() { return Money(Decimal::Zero); }

namespace {
void RequireSameCommodity(const Money& left, const Money& right) {
  if (left.Commodity != right.Commodity) {
    throw InvalidOperationException(QStringLiteral("Cannot operate on different currencies: ") +
                                    left.Commodity.Symbol + QStringLiteral(" and ") +
                                    right.Commodity.Symbol);
  }
}
}  // namespace

Money operator+(const Money& left, const Money& right) {
  RequireSameCommodity(left, right);
  return Money(left.Amount + right.Amount, left.Commodity);
}

Money operator-(const Money& left, const Money& right) {
  RequireSameCommodity(left, right);
  return Money(left.Amount - right.Amount, left.Commodity);
}

QString Money::ToHledger(SymbolPosition position) const {
  const QString number = JournalNumber(Amount);
  if (position == SymbolPosition::Before) return Commodity.Symbol + number;
  return number + u' ' + Commodity.Symbol;
}

QString Money::ToHledger() const { return ToString(); }

QString Money::ToString() const {
  const QLocale locale;
  const QString number =
      Regroup(Amount.ToFixed(2, MidpointRounding::AwayFromZero), locale.groupSeparator(),
              locale.decimalPoint(), locale.negativeSign());
  if (!Commodity.Symbol.isEmpty() && !HasLetter(Commodity.Symbol)) {
    return Commodity.Symbol + number;
  }
  return number + u' ' + Commodity.Symbol;
}

std::optional<Money> Money::TryParse(QStringView text, std::optional<QChar> decimal_mark) noexcept {
  try {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;

    qsizetype start = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
      if (IsAsciiDigit(trimmed[i]) ||
          (trimmed[i] == u'-' && i + 1 < trimmed.size() && IsAsciiDigit(trimmed[i + 1]))) {
        start = i;
        break;
      }
    }

    if (start > 0) {
      QStringView commodity = trimmed.first(start).trimmed();
      bool negate = false;
      if (commodity.startsWith(u'-')) {
        negate = true;
        commodity = commodity.mid(1).trimmed();
      }
      if (const auto amount = ReadNumber(trimmed.mid(start), decimal_mark)) {
        return Money(negate ? -*amount : *amount, commodity.toString());
      }
    }

    const QList<QStringView> pieces = trimmed.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() == 2) {
      if (const auto amount = ReadNumber(pieces[0], decimal_mark)) {
        return Money(*amount, pieces[1].toString());
      }
    } else if (pieces.size() == 1) {
      if (const auto amount = ReadNumber(pieces[0], decimal_mark)) {
        return Money(*amount, Commodity::None());
      }
    }
    return std::nullopt;
  } catch (...) {
    // Only an allocation failure can get here; a parse that cannot finish fails.
    return std::nullopt;
  }
}

QString ToLocaleNumberText(Decimal value) {
  const QLocale locale;
  QString text = value.ToString();
  if (text.startsWith(u'-')) text.replace(0, 1, locale.negativeSign());
  const qsizetype dot = text.indexOf(u'.');
  if (dot >= 0) text.replace(dot, 1, locale.decimalPoint());
  return text;
}

}  // namespace quintavel
