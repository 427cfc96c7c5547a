/*
 * Builds journal text by appending to one string: the header, its comment lines, then the
 * postings. The amount column of a record becomes a width for SerializePosting, which either
 * repeats the amount text the posting still carries or writes amount, cost, price and assertion
 * anew. The separators are those the parser splits on, so the gaps and spaces are part of the
 * format and not decoration. SerializeAllocation builds an ordinary Record and sends it down the
 * same path.
 */
#include "Infrastructure/Parsing/JournalSerializer.h"

#include <utility>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/HeaderText.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Infrastructure/Parsing/RecordComment.h"

namespace quintavel {

namespace {

// Two spaces are what the parser takes as the end of an account name; after a single space the
// amount would be read as part of the name.
constexpr int kMinimumGap = 2;

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// The length of the amount at the start of a posting's amount text, without the cost, price or
// balance assertion after it.
qsizetype AmountOnlyLength(QStringView text) {
  qsizetype length = text.size();
  // The earliest of the cuts wins: "10 EUR @ 2 USD = 5 EUR" is cut at 6, before the price. Text
  // that starts with one of them, such as "@ 2 USD", is not cut there and keeps a length above
  // zero.
  for (const QStringView cut :
       {QStringView(u"{"), QStringView(u" @"), QStringView(u"@"), QStringView(u" =")}) {
    const qsizetype at = text.indexOf(cut);
    if (at > 0 && at < length) length = at;
  }
  return text.first(length).trimmed().size();
}

void AppendLines(QString& text, const QStringList& lines) {
  for (const QString& line : lines) {
    // A line break inside a comment line would otherwise start a journal line of its own.
    text += JournalSerializer::OneLine(line);
    text += u'\n';
  }
}

}  // namespace

JournalSerializer::JournalSerializer(std::shared_ptr<const ICurrencyFormatter> formatter)
    : formatter_(std::move(formatter)) {}

QString JournalSerializer::Serialize(const Record& record) const { return Serialize(record, {}); }

QString JournalSerializer::Serialize(const Record& record, const DecimalMarks& marks) const {
  // Read once per record, so its postings share one symbol position even if the setting changes
  // meanwhile.
  const SymbolPosition position = formatter_->Config().Position;
  const int column =
      record.Source ? record.Source->AmountColumn : SourceLocation::kDefaultAmountColumn;
  const bool blank = record.Source ? record.Source->FollowedByBlankLine : true;

  QString text = DateText(record.Date);
  // Joined without a space, because MatchHeader looks for the "=" directly after the first date.
  if (const OutOfLine<QString>& date2 = record.SecondaryDate()) text += u'=' + *date2;
  AppendToken(text, u" ", StatusMarker(record.Status));
  // Whoever wrote the record, the header reads back as its payee and memo (see HeaderText).
  const bool uncleared = record.Status == ClearedStatus::Uncleared;
  // Without a status mark the payee follows the date, where MatchHeader would read a leading "*"
  // or "!" as the mark. The flag tells HeaderPayeeText which case it has.
  const QString payee = HeaderPayeeText(OneLine(record.Payee), uncleared);
  AppendToken(
      text, u" ",
      JoinNonEmpty(u" | ", {payee, HeaderMemoText(OneLine(record.Memo().value_or(QString())))}));
  const std::optional<QString> comment =
      RecordComment::Format(record.Comment(), *record.OtherTags(), *record.Attachments());
  AppendToken(text, u"  ; ", OneLine(comment.value_or(QString())));
  text += u'\n';
  AppendLines(text, record.CommentLines());

  // The four spaces of indentation count towards the amount column.
  const int width = column - 4 > kMinimumGap ? column - 4 : kMinimumGap;
  // SerializePosting does not know about the indentation added here, which is why the width is the
  // column less four: column 56 gives 52.
  for (const Posting& posting : *record.Postings) {
    text += QStringLiteral("    ");
    text += SerializePosting(posting, width, position, marks);
    text += u'\n';
    AppendLines(text, posting.CommentLines());
  }
  if (blank) text += u'\n';
  return text;
}

QString JournalSerializer::Serialize(const Account& account) const {
  return QStringLiteral("account ") + account.Path.ToString();
}

QString JournalSerializer::SerializeAllocation(const YearMonth& month, const AccountPath& category,
                                               const Money& amount,
                                               const DecimalMarks& marks) const {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = month.FirstDay();
  record.Status = ClearedStatus::Cleared;
  record.Payee = QString();
  record.SetMemo(QStringLiteral("Budget allocation"));
  // The second posting carries the negated amount in the same commodity, so the two sum to zero.
  record = record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(GetBudgetPath(category), true), .Amount = amount},
      Posting{.Account = AccountPath(QStringLiteral("Income:Ready to Assign"), true),
              .Amount = Money(-amount.Amount, amount.Commodity)},
  });
  return Serialize(record, marks);
}

// "Expenses:Food" and "expenses:Food" both become "Budget:Food", while "Income:Gifts" keeps its
// full path as "Budget:Income:Gifts".
QString JournalSerializer::GetBudgetPath(const AccountPath& category) {
  static const QString kExpenses = QStringLiteral("Expenses:");
  QString text = category.ToString();
  if (text.size() > 8 && text.startsWith(kExpenses, Qt::CaseInsensitive)) {
    text.remove(0, kExpenses.size());
  }
  return QStringLiteral("Budget:") + text;
}

QString JournalSerializer::SerializePosting(const Posting& posting, int width,
                                            SymbolPosition position, const DecimalMarks& marks) {
  QString text = posting.Account.ToString();
  // Put in front before any gap is computed, so the mark takes its two characters from the gap and
  // the amount stays in its column.
  if (posting.StatusMark() && !posting.StatusMark()->isEmpty()) {
    text.prepend(*posting.StatusMark() + u' ');
  }
  const auto journal_text = [&](const Money& money) {
    const auto mark = marks.constFind(money.Commodity.Symbol);
    return money.ToHledger(position,
                           mark == marks.cend() ? std::nullopt : std::optional<QChar>(*mark));
  };
  // Three cases follow: the kept text is repeated, a stated amount is written anew, or, for an
  // inferred or absent amount, none is written.
  const bool keeps_written = posting.KeepsWrittenAmount();
  const bool writes_amount = !keeps_written && posting.Amount && !posting.IsInferred();
  if (keeps_written) {
    // Aligned by the amount itself, as the parser measures the amount column.
    const QString written = posting.WrittenText();
    // A balance assignment alone follows its account after two spaces, as it is written anew.
    const bool assignment_only = !posting.Written.HasAmount() && !posting.Written.Unread();
    const int amount_length = static_cast<int>(AmountOnlyLength(written));
    const int gap =
        assignment_only ? kMinimumGap : width - static_cast<int>(text.size()) - amount_length;
    text += QString(gap > kMinimumGap ? gap : kMinimumGap, u' ');
    text += written;
  } else if (writes_amount) {
    const QString amount = journal_text(*posting.Amount);
    // With a width of 52, "Assets:Cash" (11) and "10.00 EUR" (9) leave a gap of 32, so the amount
    // ends at 52. When a long account leaves less than two, the minimum gap applies and the amount
    // ends further right.
    const int gap = width - static_cast<int>(text.size()) - static_cast<int>(amount.size());
    text += QString(gap > kMinimumGap ? gap : kMinimumGap, u' ');
    text += amount;
    // Written after the gap is settled, so cost and price do not shift the amount, in line with
    // how the parser measures the column.
    if (posting.Cost()) {
      const CostBasis& cost = *posting.Cost();
      text += cost.IsTotal ? QStringLiteral(" {{") : QStringLiteral(" {");
      text += journal_text(cost.Amount);
      if (cost.Acquired) {
        text += QStringLiteral(", ");
        text += DateText(*cost.Acquired);
      }
      text += cost.IsTotal ? QStringLiteral("}}") : QStringLiteral("}");
    }
    if (posting.Price()) {
      // The spaces around the sign are required: ExtractPrice searches for " @@ " and " @ " with
      // them.
      text += posting.Price()->IsTotal ? QStringLiteral(" @@ ") : QStringLiteral(" @ ");
      text += journal_text(posting.Price()->Amount);
    }
  }
  // The program does not interpret balance assertions but must not lose them; without a written
  // amount the assertion is a balance assignment and takes the amount's place.
  if (!keeps_written && posting.BalanceAssertion() && !posting.BalanceAssertion()->isEmpty()) {
    text += writes_amount ? QStringLiteral(" ") : QStringLiteral("  ");
    text += *posting.BalanceAssertion();
  }
  QString import_tag;
  if (posting.ImportTag() && !posting.ImportTag()->isEmpty()) {
    import_tag = QStringLiteral("import:") + *posting.ImportTag();
  }
  // The tag goes last, after ", ", a form that ExtractPostingId takes apart again: "lunch,
  // import:abc". With neither comment nor tag the line ends without a semicolon.
  AppendToken(text, u"  ; ",
              OneLine(JoinNonEmpty(u", ", {posting.Comment().value_or(QString()), import_tag})));
  return text;
}

QString JournalSerializer::OneLine(QString text) {
  if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
  // The pair has to be replaced before the single characters, or "\r\n" would become two spaces,
  // which the parser treats as a separator.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

std::optional<QString> JournalSerializer::UnwritableAccountName(const QString& name) {
  return IAccountRepo::UnwritableAccountName(name);
}

// Stops at the first account with a problem. Serialize does not call this itself, so a caller that
// wants the check makes it beforehand.
std::optional<QString> JournalSerializer::UnwritableAccounts(const Record& record) {
  for (const Posting& posting : *record.Postings) {
    if (auto problem = UnwritableAccountName(posting.Account.ToString())) return problem;
  }
  return std::nullopt;
}

QString JournalSerializer::StatusMarker(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Pending:
      return QStringLiteral("!");
    case ClearedStatus::Cleared:
      return QStringLiteral("*");
    case ClearedStatus::Uncleared:
      break;
  }
  // The empty text makes AppendToken leave out the mark together with its space.
  return QString();
}

// Empty items bring no separator with them: "", "a" and "b" joined with ", " give "a, b".
QString JournalSerializer::JoinNonEmpty(QStringView separator, const QStringList& items) {
  QString text;
  bool first = true;
  for (const QString& item : items) {
    if (item.isEmpty()) continue;
    if (!first) text += separator;
    text += item;
    first = false;
  }
  return text;
}

void JournalSerializer::AppendToken(QString& text, QStringView separator, QStringView token) {
  // Leaving out the separator too keeps a missing part from ending the line in spaces or a bare
  // ";".
  if (token.isEmpty()) return;
  text += separator;
  text += token;
}

}  // namespace quintavel
