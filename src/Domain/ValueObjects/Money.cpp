#include "Domain/ValueObjects/Money.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <utility>

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/DecimalComma.h"
#include "Domain/ValueObjects/DigitGrouping.h"

namespace quintavel {
namespace {

QString JournalNumber(Decimal amount) {
  const Decimal trimmed = amount.Normalize();
  const int decimals = std::max(2, trimmed.Scale());
  // Never fewer decimals than the amount carries, so this pads and never rounds.
  return GroupDigits(trimmed.ToFixed(decimals, MidpointRounding::AwayFromZero), u",", u".", u"-");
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

// Characters that end a commodity symbol written without quotes (as hledger reads one).
bool EndsBareCommodity(QChar c) {
  return IsAsciiDigit(c) || c.isSpace() || QStringView(u"-+.,@*;\"{}=()").contains(c);
}

// A commodity symbol at `i`: a quoted one ("S&P 500", without its quotes) or a run of characters
// that are neither digits, white space nor number or journal punctuation. Empty when none.
// `symbol` as a string, shared with an equal one read shortly before on this thread: amounts
// mostly repeat a few commodities, and a journal's hundred thousand amounts then allocate no
// text of their own.
QString SymbolText(QStringView symbol) {
  if (symbol.isEmpty()) return QString();
  thread_local std::array<QString, 4> recent;
  thread_local std::size_t next = 0;
  for (const QString& known : recent) {
    if (known == symbol) return known;
  }
  QString made = symbol.toString();
  recent[next++ % recent.size()] = made;
  return made;
}

std::optional<QString> ReadCommodityAt(QStringView text, qsizetype& i) {
  if (i < text.size() && text[i] == u'"') {
    const qsizetype close = text.indexOf(u'"', i + 1);
    if (close <= i + 1) return std::nullopt;
    QString symbol = SymbolText(text.sliced(i + 1, close - i - 1));
    i = close + 1;
    return symbol;
  }
  const qsizetype start = i;
  while (i < text.size() && !EndsBareCommodity(text[i])) ++i;
  return SymbolText(text.sliced(start, i - start));
}

// The digits of a number with its separators, read with `decimal_mark` when one is declared.
// Without one: where both "." and "," occur the last one is the decimal point; a mark that occurs
// more than once groups digits; a lone "." is the decimal point; a lone "," is the decimal point
// unless exactly three digits follow it.
std::optional<Decimal> ReadSeparatedNumber(QStringView digits, std::optional<QChar> decimal_mark) {
  QChar point = u'.';
  if (decimal_mark) {
    point = *decimal_mark;
  } else {
    const qsizetype last_dot = digits.lastIndexOf(u'.');
    const qsizetype last_comma = digits.lastIndexOf(u',');
    if (last_dot >= 0 && last_comma >= 0) {
      point = last_dot > last_comma ? QChar(u'.') : QChar(u',');
    } else if (last_comma >= 0) {
      const bool three_after = digits.size() - last_comma - 1 == 3;
      point = (digits.count(u',') == 1 && !three_after) ? QChar(u',') : QChar(u'.');
    } else if (digits.count(u'.') > 1) {
      point = u',';  // "1.000.000": every "." groups digits
    }
  }
  const QChar group = point == u'.' ? QChar(u',') : QChar(u'.');
  if (digits.count(point) > 1) return std::nullopt;
  const qsizetype point_at = digits.indexOf(point);
  if (point_at >= 0 && digits.sliced(point_at).contains(group)) return std::nullopt;
  if (!decimal_mark && group == u'.') {
    // Periods group digits only in threes ("1.000.000"); "1.2.3" is no number.
    const QStringView integer = point_at >= 0 ? digits.first(point_at) : digits;
    const auto groups = integer.split(u'.');
    for (qsizetype g = 1; g < groups.size(); ++g) {
      if (groups[g].size() != 3) return std::nullopt;
    }
  }
  // The digits without their group marks, with "." for the point: on the stack, as numbers are
  // short and every amount of a journal passes here.
  QVarLengthArray<QChar, 64> plain;
  for (const QChar c : digits) {
    if (c == group) continue;
    plain.append(c == point ? QChar(u'.') : c);
  }
  if (!plain.isEmpty() && plain.back() == u'.') plain.removeLast();  // "10." is 10
  return Decimal::TryParse(QStringView(plain.constData(), plain.size()));
}

// The amount forms hledger reads: an optional sign, a commodity before or after the number (with
// or without a space, quoted when it holds spaces or digits), a sign after a leading commodity.
std::optional<Money> ParseJournalAmount(QStringView text, std::optional<QChar> decimal_mark) {
  qsizetype i = 0;
  const auto skip_space = [&] {
    while (i < text.size() && text[i].isSpace()) ++i;
  };
  bool negative = false;
  bool signed_ = false;
  const auto read_sign = [&] {
    if (signed_ || i >= text.size() || (text[i] != u'-' && text[i] != u'+')) return;
    negative = text[i] == u'-';
    signed_ = true;
    ++i;
    skip_space();
  };
  read_sign();
  std::optional<QString> left = ReadCommodityAt(text, i);
  if (!left) return std::nullopt;
  skip_space();
  read_sign();
  const qsizetype number_start = i;
  if (i >= text.size() || !IsAsciiDigit(text[i])) return std::nullopt;
  while (i < text.size() && (IsAsciiDigit(text[i]) || text[i] == u'.' || text[i] == u',')) ++i;
  const QStringView digits = text.sliced(number_start, i - number_start);
  skip_space();
  std::optional<QString> right = ReadCommodityAt(text, i);
  if (!right) return std::nullopt;
  skip_space();
  if (i != text.size()) return std::nullopt;
  if (!left->isEmpty() && !right->isEmpty()) return std::nullopt;
  const std::optional<Decimal> amount = ReadSeparatedNumber(digits, decimal_mark);
  if (!amount) return std::nullopt;
  return Money(negative ? -*amount : *amount, left->isEmpty() ? *right : *left);
}

// hledger quotes a commodity symbol that holds a digit, white space or number punctuation.
bool NeedsQuotes(QStringView symbol) {
  for (const QChar c : symbol) {
    if (IsAsciiDigit(c) || c.isSpace() || QStringView(u"-+.,@*;\"{}=()").contains(c)) return true;
  }
  return false;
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
    throw InvalidStateError(QStringLiteral("Cannot operate on different currencies: ") +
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

QString Money::ToHledger(SymbolPosition position, std::optional<QChar> decimal_mark) const {
  QString number = JournalNumber(Amount);
  if (decimal_mark == u',') {
    for (QChar& c : number) {
      if (c == u',') {
        c = u'.';
      } else if (c == u'.') {
        c = u',';
      }
    }
  }
  const QString symbol =
      NeedsQuotes(Commodity.Symbol) ? u'"' + Commodity.Symbol + u'"' : Commodity.Symbol;
  if (position == SymbolPosition::Before) return symbol + number;
  return number + u' ' + symbol;
}

bool Money::SpellsAs(QStringView text, SymbolPosition position,
                     std::optional<QChar> decimal_mark) const noexcept {
  const QStringView symbol = Commodity.Symbol;
  const bool quoted = NeedsQuotes(symbol);
  const qsizetype symbol_size = symbol.size() + (quoted ? 2 : 0);
  const auto symbol_at = [&](qsizetype at) {
    if (!quoted) return text.sliced(at, symbol.size()) == symbol;
    return text[at] == u'"' && text.sliced(at + 1, symbol.size()) == symbol &&
           text[at + 1 + symbol.size()] == u'"';
  };
  QStringView number;
  if (position == SymbolPosition::Before) {
    if (text.size() < symbol_size || !symbol_at(0)) return false;
    number = text.sliced(symbol_size);
  } else {
    const qsizetype blank = text.size() - symbol_size - 1;
    if (blank < 0 || text[blank] != u' ' || !symbol_at(blank + 1)) return false;
    number = text.first(blank);
  }

  // The number as JournalNumber writes one: "-" only before a value other than zero; the integer
  // digits without a leading zero, in groups of three after a first group of one to three; the
  // point; two decimals, or more with the last one not a zero. That form is the only one of its
  // value, so the text spells this amount when it has that form and this amount's value.
  const char16_t group = decimal_mark == u',' ? u'.' : u',';
  const char16_t point = decimal_mark == u',' ? u',' : u'.';
  const qsizetype size = number.size();
  qsizetype i = 0;
  const bool negative = size > 0 && number[0] == u'-';
  if (negative) ++i;
  const qsizetype integer_start = i;
  unsigned __int128 mantissa = 0;
  bool nonzero = false;
  // Digits past the 96 bits of a mantissa are a value no amount holds.
  const auto add_digit = [&](char16_t c) {
    mantissa = mantissa * 10 + static_cast<unsigned>(c - u'0');
    nonzero = nonzero || c != u'0';
    return (mantissa >> 96) == 0;
  };
  qsizetype run = 0;
  bool grouped = false;
  for (; i < size && number[i] != point; ++i) {
    const char16_t c = number[i].unicode();
    if (c == group) {
      if (run == 0 || run > 3 || (grouped && run != 3)) return false;
      grouped = true;
      run = 0;
      continue;
    }
    if (!IsAsciiDigit(c) ||
        (c == u'0' && i == integer_start && i + 1 < size && number[i + 1] != point)) {
      return false;
    }
    if (!add_digit(c)) return false;
    ++run;
  }
  if (run == 0 || run > 3 || (grouped && run != 3) || i == size) return false;
  const qsizetype decimals_start = i + 1;
  const qsizetype decimals = size - decimals_start;
  if (decimals < 2 || (decimals > 2 && number.back() == u'0')) return false;
  // The trailing zeros (of the two decimals always written) add nothing to the value.
  qsizetype significant_end = decimals_start;
  for (qsizetype j = decimals_start; j < size; ++j) {
    const char16_t c = number[j].unicode();
    if (!IsAsciiDigit(c)) return false;
    if (c != u'0') significant_end = j + 1;
  }
  const qsizetype scale = significant_end - decimals_start;
  if (scale > Decimal::kMaxScale) return false;
  for (qsizetype j = decimals_start; j < significant_end; ++j) {
    if (!add_digit(number[j].unicode())) return false;
  }
  if (negative && !nonzero) return false;
  const Decimal written(
      static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32),
      static_cast<std::uint32_t>(mantissa >> 64), negative, static_cast<int>(scale));
  return written == Amount;
}

QString Money::ToHledger() const { return ToString(); }

QString Money::ToString() const {
  const QLocale locale;
  const QString number =
      GroupDigits(Amount.ToFixed(2, MidpointRounding::AwayFromZero), locale.groupSeparator(),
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
    if (std::optional<Money> amount = ParseJournalAmount(trimmed, decimal_mark)) return amount;
    // Below, commas would simply be dropped: with a "." beside them that misreads "1.234,5,6".
    if (!decimal_mark && trimmed.contains(u'.') && trimmed.contains(u',')) return std::nullopt;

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
