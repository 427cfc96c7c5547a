#include "Application/Services/AmountStyle.h"

#include <algorithm>

#include "Domain/ValueObjects/DigitGrouping.h"

namespace quintavel {

namespace {

// The magnitude `number` (digits with "." and "," between them) read with `decimal_mark`, the
// other mark grouping digits.
std::optional<Decimal> ReadMagnitude(QString number, QChar decimal_mark) {
  const QChar group = decimal_mark == u'.' ? u',' : u'.';
  number.remove(group);
  number.replace(decimal_mark, u'.');
  if (number.count(u'.') > 1) return std::nullopt;
  return Decimal::TryParse(number);
}

// `amount` written the way `example` (the text a journal wrote for `example_amount`) writes its
// amount: the commodity on the same side with the same spacing, the sign in the same place, the
// same decimal mark and digit grouping, and at least as many decimals. Nothing when the example
// is not one plain amount. An example of three integer digits or fewer shows no grouping either
// way: the amount is then grouped as the journal form groups it (and as a commodity directive
// such as "commodity $1,000.00" shows), so $40.00 made 1234.50 is $1,234.50.
std::optional<QString> AmountInStyleOf(QStringView example, const Decimal& example_amount,
                                       const Decimal& amount) {
  const QString text = example.trimmed().toString();
  qsizetype start = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isDigit()) {
      start = i;
      break;
    }
  }
  if (start < 0) return std::nullopt;
  qsizetype end = start;
  while (end < text.size() && (text[end].isDigit() || text[end] == u'.' || text[end] == u',')) {
    ++end;
  }
  if (!text[end - 1].isDigit()) return std::nullopt;
  QString prefix = text.first(start);
  QString suffix = text.mid(end);
  const QString number = text.mid(start, end - start);
  // Where the example put its minus sign: before the commodity ("-$40.00") or before the digits.
  bool sign_first = false;
  if (prefix.endsWith(u'-')) {
    prefix.chop(1);
  } else if (prefix.startsWith(u'-')) {
    prefix.remove(0, 1);
    sign_first = !prefix.isEmpty();
  }
  if (prefix.contains(u'-') || suffix.contains(u'-') || prefix.contains(u'@') ||
      suffix.contains(u'@') || suffix.contains(u'=') || suffix.contains(u'{') ||
      prefix.contains(u'"') || suffix.contains(u'"')) {
    return std::nullopt;
  }
  // The decimal mark is the one whose reading gives the example's amount back.
  const qsizetype last_mark = std::max(number.lastIndexOf(u'.'), number.lastIndexOf(u','));
  std::optional<QChar> mark;
  for (const QChar candidate : {QChar(u'.'), QChar(u',')}) {
    const std::optional<Decimal> read = ReadMagnitude(number, candidate);
    if (read && *read == example_amount.Abs()) {
      mark = candidate;
      break;
    }
  }
  if (!mark) return std::nullopt;
  const bool has_decimals = last_mark >= 0 && number[last_mark] == *mark;
  const int decimals = has_decimals ? static_cast<int>(number.size() - last_mark - 1) : 0;
  const QChar group = *mark == u'.' ? u',' : u'.';
  const qsizetype integer_digits = has_decimals ? last_mark : number.size();
  const bool grouped = number.contains(group) || integer_digits <= 3;

  const QString fixed = amount.Abs().ToFixed(std::max(decimals, amount.Abs().Scale()),
                                             MidpointRounding::AwayFromZero);
  const QString group_text = grouped ? QString(group) : QString();
  const QString mark_text(*mark);
  const QString digits = GroupDigits(fixed, group_text, mark_text, u"-");
  const bool negative = amount.Sign() < 0;
  if (negative && sign_first) return u'-' + prefix + digits + suffix;
  return prefix + (negative ? QStringLiteral("-") : QString()) + digits + suffix;
}

}  // namespace

void SetAmountInJournalStyle(Posting& posting, const Money& amount,
                             const std::vector<const Posting*>& style_sources) {
  posting.Amount = amount;
  // An elided amount stays elided; the journal works it out again.
  if (posting.IsInferred()) return;
  posting.Written = {};
  for (const Posting* source : style_sources) {
    if (source == nullptr || !ShowsAmountStyle(*source) ||
        source->Amount->Commodity.Symbol != amount.Commodity.Symbol) {
      continue;
    }
    const std::optional<QString> text =
        AmountInStyleOf(source->WrittenText(), source->Amount->Amount, amount.Amount);
    if (!text) continue;
    // Only a text that reads back as the amount is kept.
    const std::optional<Money> read = Money::TryParse(*text);
    if (!read || read->Amount != amount.Amount ||
        read->Commodity.Symbol != amount.Commodity.Symbol) {
      continue;
    }
    QExplicitlySharedDataPointer<WrittenAmount> written = WrittenAmount::Create(*text);
    if (!written) return;
    written->HasAmount = true;
    written->Key = WrittenAmount::ReadKey(&*posting.Amount, posting.Price(), posting.Cost(),
                                          posting.BalanceAssertion());
    posting.Written = written;
    return;
  }
}

bool ShowsAmountStyle(const Posting& posting) {
  return posting.Written && posting.Written.HasAmount() && !posting.Written.Unread() &&
         posting.KeepsWrittenAmount() && posting.Amount && !posting.IsInferred() &&
         !posting.Price() && !posting.Cost() &&
         !(posting.BalanceAssertion() && !posting.BalanceAssertion()->isEmpty());
}

}  // namespace quintavel
