#include "Infrastructure/Parsing/JournalSerializer.h"

#include <utility>
#include <vector>

#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Infrastructure/Parsing/RecordComment.h"

namespace quintavel {

namespace {

constexpr int kMinimumGap = 2;

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

void AppendLines(QString& text, const QStringList& lines) {
  for (const QString& line : lines) {
    text += line;
    text += u'\n';
  }
}

}  // namespace

JournalSerializer::JournalSerializer(std::shared_ptr<const ICurrencyFormatter> formatter)
    : formatter_(std::move(formatter)) {}

QString JournalSerializer::Serialize(const Record& record) const {
  const SymbolPosition position = formatter_->Config().Position;
  const int column =
      record.Source ? record.Source->AmountColumn : SourceLocation::kDefaultAmountColumn;
  const bool blank = record.Source ? record.Source->FollowedByBlankLine : true;

  QString text = DateText(record.Date);
  AppendToken(text, u" ", StatusMarker(record.Status));
  AppendToken(text, u" ", JoinNonEmpty(u" | ", {record.Payee, record.Memo.value_or(QString())}));
  const std::optional<QString> comment =
      RecordComment::Format(record.Comment, *record.OtherTags, *record.Attachments);
  AppendToken(text, u"  ; ", comment.value_or(QString()));
  text += u'\n';
  AppendLines(text, record.CommentLines);

  // The four spaces of indentation count towards the amount column.
  const int width = column - 4 > kMinimumGap ? column - 4 : kMinimumGap;
  for (const Posting& posting : *record.Postings) {
    text += QStringLiteral("    ");
    text += SerializePosting(posting, width, position);
    text += u'\n';
    AppendLines(text, posting.CommentLines);
  }
  if (blank) text += u'\n';
  return text;
}

QString JournalSerializer::Serialize(const Account& account) const {
  return QStringLiteral("account ") + account.Path.ToString();
}

QString JournalSerializer::SerializeAllocation(const YearMonth& month, const AccountPath& category,
                                               const Money& amount) const {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = month.FirstDay();
  record.Status = ClearedStatus::Cleared;
  record.Payee = QString();
  record.Memo = QStringLiteral("Budget allocation");
  record = record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(GetBudgetPath(category), true), .Amount = amount},
      Posting{.Account = AccountPath(QStringLiteral("Income:Ready to Assign"), true),
              .Amount = Money(-amount.Amount, amount.Commodity)},
  });
  return Serialize(record);
}

QString JournalSerializer::GetBudgetPath(const AccountPath& category) {
  static const QString kExpenses = QStringLiteral("Expenses:");
  QString text = category.ToString();
  if (text.size() > 8 && text.startsWith(kExpenses, Qt::CaseInsensitive)) {
    text.remove(0, kExpenses.size());
  }
  return QStringLiteral("Budget:") + text;
}

QString JournalSerializer::SerializePosting(const Posting& posting, int width,
                                            SymbolPosition position) {
  QString text = posting.Account.ToString();
  const bool writes_amount = posting.Amount && !posting.IsInferred;
  if (writes_amount) {
    const QString amount = posting.Amount->ToHledger(position);
    const int gap = width - static_cast<int>(text.size()) - static_cast<int>(amount.size());
    text += QString(gap > kMinimumGap ? gap : kMinimumGap, u' ');
    text += amount;
    if (posting.Cost) {
      const CostBasis& cost = *posting.Cost;
      text += cost.IsTotal ? QStringLiteral(" {{") : QStringLiteral(" {");
      text += cost.Amount.ToHledger(position);
      if (cost.Acquired) {
        text += QStringLiteral(", ");
        text += DateText(*cost.Acquired);
      }
      text += cost.IsTotal ? QStringLiteral("}}") : QStringLiteral("}");
    }
    if (posting.Price) {
      text += posting.Price->IsTotal ? QStringLiteral(" @@ ") : QStringLiteral(" @ ");
      text += posting.Price->Amount.ToHledger(position);
    }
  }
  // The program does not interpret balance assertions but must not lose them; without a written
  // amount the assertion is a balance assignment and takes the amount's place.
  if (posting.BalanceAssertion && !posting.BalanceAssertion->isEmpty()) {
    text += writes_amount ? QStringLiteral(" ") : QStringLiteral("  ");
    text += *posting.BalanceAssertion;
  }
  QString import_tag;
  if (posting.ImportTag && !posting.ImportTag->isEmpty()) {
    import_tag = QStringLiteral("import:") + *posting.ImportTag;
  }
  AppendToken(text, u"  ; ",
              JoinNonEmpty(u", ", {posting.Comment.value_or(QString()), import_tag}));
  return text;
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
  return QString();
}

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
  if (token.isEmpty()) return;
  text += separator;
  text += token;
}

}  // namespace quintavel
