/*
 * Converts between amounts and the text of the plan's amount boxes, taking separators and signs
 * from a QLocale. Parse peels the text from the outside in: blanks, parentheses, a currency word,
 * one sign and a currency word again. What is left is scanned character by character into a plain
 * string with "-" and "." that Decimal::TryParse reads. A step that meets something unexpected
 * ends the whole parse with no value, so no partly read number comes out.
 */
#include "Ui/ViewModels/Plan/PlanAmountText.h"

#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/DigitGrouping.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

namespace {

// The no-break space and the narrow no-break space are listed because some locales put them
// between digit groups.
bool IsBlank(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }

QStringView Trim(QStringView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.mid(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

bool IsMinus(QStringView text, const QLocale& locale) {
  return text == u"-" || text == QStringView(u"\u2212") || text == locale.negativeSign();
}

bool IsPlus(QStringView text, const QLocale& locale) {
  return text == u"+" || text == locale.positiveSign();
}

// A separator the user may type for the locale's group separator: the separator itself, and a
// plain blank where the locale groups with a (no-break) space.
bool IsGroupSeparator(QChar c, const QString& group) {
  // A locale whose separator is empty or longer than one character gets no group separators
  // accepted.
  if (group.size() != 1) return false;
  if (c == group.front()) return true;
  return IsBlank(group.front()) && IsBlank(c);
}

// Strips a currency symbol or code from one end when it is the same currency as `currency`;
// false when a non-numeric word is left that is not.
bool StripCurrency(QStringView& text, const QString& currency) {
  qsizetype start = 0;
  // The word runs up to the first character that could begin a number. In "USD 12" it is "USD"
  // with its blank, which leaves "12".
  while (start < text.size() && !text.at(start).isDigit() && text.at(start) != u'-' &&
         text.at(start) != u'+' && text.at(start) != u'(' && text.at(start) != u'.' &&
         text.at(start) != u',' && text.at(start) != QChar(0x2212)) {
    ++start;
  }
  if (start > 0) {
    const QStringView word = Trim(text.first(start));
    if (currency.isEmpty() || !CurrencyEquivalence::AreSame(word, currency)) return false;
    text = Trim(text.mid(start));
    // One call strips one end only. "$5 USD" loses the "$" here, and the "USD" left over is then
    // refused as a sign.
    return true;
  }
  qsizetype end = text.size();
  while (end > 0 && !text.at(end - 1).isDigit() && text.at(end - 1) != u'-' &&
         text.at(end - 1) != u'+' && text.at(end - 1) != u')' && text.at(end - 1) != u'.' &&
         text.at(end - 1) != u',' && text.at(end - 1) != QChar(0x2212)) {
    --end;
  }
  if (end < text.size()) {
    const QStringView word = Trim(text.mid(end));
    // With no currency given, a word at either end is refused, since there is nothing to match it
    // against.
    if (currency.isEmpty() || !CurrencyEquivalence::AreSame(word, currency)) return false;
    text = Trim(text.first(end));
  }
  return true;
}

}  // namespace

QString PlanAmountText::FormatN2(Decimal amount, const QLocale& locale) {
  // A locale set to omit group separators passes an empty one, so 1234.5 becomes "1234.50" in
  // en-US.
  const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  return GroupDigits(amount.ToFixed(2, MidpointRounding::AwayFromZero),
                     grouping ? locale.groupSeparator() : QString(), locale.decimalPoint(),
                     locale.negativeSign());
}

std::optional<Decimal> PlanAmountText::Parse(QStringView text, const QLocale& locale,
                                             const QString& currency) {
  text = Trim(text);
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  // Parentheses must be outermost: "($5)" reads as -5, while "$(5)" fails at the sign step. They
  // already count as the sign, so "(-5)" and "(+5)" are refused.
  if (text.front() == u'(' && text.back() == u')') {
    negative = true;
    text = Trim(text.mid(1, text.size() - 2));
  }
  if (!StripCurrency(text, currency)) return std::nullopt;
  if (text.isEmpty()) return std::nullopt;

  // One sign, before or after the number.
  const auto take_sign = [&](QStringView sign) {
    if (IsMinus(sign, locale)) {
      if (negative) return false;
      negative = true;
      return true;
    }
    return IsPlus(sign, locale) && !negative;
  };
  // Only one end is examined for a sign. In "-5-" the first is taken and the second reaches the
  // scan, which refuses it.
  if (!text.front().isDigit() && text.front() != locale.decimalPoint().front()) {
    if (!take_sign(text.first(1))) return std::nullopt;
    text = Trim(text.mid(1));
  } else if (!text.back().isDigit() && text.back() != locale.decimalPoint().front()) {
    if (!take_sign(text.last(1))) return std::nullopt;
    text = Trim(text.first(text.size() - 1));
  }
  // "-$5" as well as "$-5".
  if (!StripCurrency(text, currency)) return std::nullopt;
  // A lone sign or currency word ends here; the scan below starts with at least one character.
  if (text.isEmpty()) return std::nullopt;

  const QString decimal_point = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  QString plain;
  plain.reserve(text.size() + 1);
  if (negative) plain += u'-';
  // Counts digits since the last separator. In en-US "1,234.5" counts 1, restarts at the comma,
  // reaches the 3 that the point requires and yields "1234.5".
  qsizetype digits_in_group = 0;
  bool grouped = false;
  bool in_fraction = false;
  bool any_digit = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // isDigit also accepts digits of other scripts; the range check keeps the plain string to
    // ASCII, and the others fall through to the refusal.
    if (c.isDigit() && c.unicode() < 128) {
      plain += c;
      any_digit = true;
      ++digits_in_group;
      // Refuses a group as soon as it grows too long, as at the 5 of "1,2345".
      if (!in_fraction && grouped && digits_in_group > 3) return std::nullopt;
      continue;
    }
    if (!in_fraction && decimal_point.size() == 1 && c == decimal_point.front()) {
      if (grouped && digits_in_group != 3) return std::nullopt;
      in_fraction = true;
      plain += u'.';
      digits_in_group = 0;
      continue;
    }
    if (!in_fraction && IsGroupSeparator(c, group)) {
      // Groups of three digits after the first group.
      if (digits_in_group == 0 || (grouped && digits_in_group != 3)) return std::nullopt;
      grouped = true;
      digits_in_group = 0;
      continue;
    }
    return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  // Checks the last group, which no separator follows. In de-DE "12.5" has the point as group
  // separator and one digit after it, so it is refused.
  if (!in_fraction && grouped && digits_in_group != 3) return std::nullopt;
  // Completes the short forms for TryParse: "5." becomes "5", ".5" becomes "0.5" and "-.5" becomes
  // "-0.5".
  if (plain.endsWith(u'.')) plain.chop(1);
  if (plain.startsWith(u"-.") || plain.startsWith(u'.')) plain.insert(plain.indexOf(u'.'), u'0');
  return Decimal::TryParse(plain);
}

QString PlanAmountText::FormatMoney(const Money& money) {
  // The qualifier is needed: inside this class a bare FormatN2 would find the member that takes a
  // locale.
  if (money.Commodity.Symbol.isEmpty()) return quintavel::FormatN2(money.Amount);
  return FormatSignedAmount(money.Amount, money.Commodity.Symbol);
}

}  // namespace quintavel
