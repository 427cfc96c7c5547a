/*
 * Turns names, amounts and dates taken from outside into journal records. The text cleaners strip
 * or replace characters that have a meaning in the journal's syntax, and the builders assemble
 * postings and records from the result. MakeAllocation cleans its own arguments, while RealPosting
 * and MakeRecord take text as given, so their callers must clean it first.
 */
#include "Infrastructure/Import/Ynab/YnabText.h"

#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/Commodity.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel::ynab {

QString SanitizeAccountName(QStringView text) {
  QString name;
  name.reserve(text.size());
  bool in_space = false;
  for (const QChar c : text) {
    // Skipped without touching in_space, so white space on both sides of a bracket still counts as
    // one run: "Cash ( old" becomes "Cash old", not a name broken by two spaces.
    if (c == u'(' || c == u')') continue;
    if (c.isSpace()) {
      if (!in_space) name += u' ';
      in_space = true;
      continue;
    }
    in_space = false;
    if (c == u':') {
      name += u'-';
    } else if (c == u';') {
      name += u',';
    } else {
      name += c;
    }
  }
  return name.trimmed();
}

QString SanitizeDescription(QStringView text) {
  QString description;
  description.reserve(text.size());
  for (const QChar c : text) {
    if (c == u';') {
      description += u',';
    } else if (c == u'|') {
      description += u'/';
    } else if (c == u'\n') {
      // Only the line feed yields a space, so a "\r\n" pair gives one space and not two.
      description += u' ';
    } else if (c != u'\r') {
      description += c;
    }
  }
  return description.trimmed();
}

ClearedStatus StatusFromYnab(QStringView cleared) {
  if (cleared == u"Cleared") return ClearedStatus::Cleared;
  if (cleared == u"Reconciled") return ClearedStatus::Pending;
  return ClearedStatus::Uncleared;
}

const QString& AllocationPayee() {
  // Built on the first call and shared from then on, so the returned reference stays valid and
  // does not depend on the order in which static objects are set up.
  static const QString text = QStringLiteral("Budget allocation");
  return text;
}

const QString& ReadyToAssign() {
  static const QString text = QStringLiteral("Income:Ready to Assign");
  return text;
}

const QString& Adjustment() {
  static const QString text = QStringLiteral("Equity:Adjustment");
  return text;
}

Record MakeRecord(const QDate& date, ClearedStatus status, const QString& payee,
                  const QString& memo, std::vector<Posting> postings) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Status = status;
  record.Payee = payee;
  record.SetMemo(memo);
  return record.WithPostings(std::move(postings));
}

Posting RealPosting(const QString& account, const Decimal& amount, const QString& commodity) {
  Posting posting;
  posting.Account = AccountPath(account);
  posting.Amount = Money(amount, Commodity(commodity));
  return posting;
}

Record MakeAllocation(const QDate& month, const QString& group, const QString& category,
                      const Decimal& amount, const QString& commodity, const QString& memo) {
  Posting envelope;
  envelope.Account = AccountPath(
      QStringLiteral("Budget:") + SanitizeAccountName(group) + u':' + SanitizeAccountName(category),
      true);
  envelope.Amount = Money(amount, Commodity(commodity));
  Posting ready;
  // Left without an amount: for an allocation of 50 it stands for the -50 that balances the
  // envelope.
  ready.Account = AccountPath(ReadyToAssign(), true);
  return MakeRecord(month, ClearedStatus::Cleared, AllocationPayee(), SanitizeDescription(memo),
                    {std::move(envelope), std::move(ready)});
}

}  // namespace quintavel::ynab
