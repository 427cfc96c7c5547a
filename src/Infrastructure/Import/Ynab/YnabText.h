#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/ClearedStatus.h"

namespace quintavel::ynab {

// What every YNAB reader shares: how outside names become journal text and how a record is made.

// A name that goes into an account path: "(" and ")" removed, ":" becomes "-" (so a name never
// adds a level to the path); every run of white space (tabs and line breaks included) becomes one
// space and ";" becomes ",", since two spaces end an account name and ";" starts a comment on a
// posting line; then trimmed.
QString SanitizeAccountName(QStringView text);

// A payee or memo for a record's header line: ";" becomes "," (it would start a comment), "|"
// becomes "/" (it would split the payee from the memo), each line feed one space, carriage
// returns removed, then trimmed.
QString SanitizeDescription(QStringView text);

// "Cleared" is Cleared, "Reconciled" Pending, anything else (other capitals too) Uncleared.
ClearedStatus StatusFromYnab(QStringView cleared);

// "Budget allocation", the payee of every allocation record.
const QString& AllocationPayee();
// "Income:Ready to Assign", the counter account of allocations and of income to be budgeted.
const QString& ReadyToAssign();
// "Equity:Adjustment", the counter account that cannot be resolved.
const QString& Adjustment();

// A transaction record with a fresh time-ordered id, no source location, comment or tags.
Record MakeRecord(const QDate& date, ClearedStatus status, const QString& payee,
                  const QString& memo, std::vector<Posting> postings);

// A real posting with an explicit amount in `commodity`.
Posting RealPosting(const QString& account, const Decimal& amount, const QString& commodity);

// The allocation of `amount` to "[Budget:<group>:<category>]" on `month`, balanced by a
// "[Income:Ready to Assign]" posting without an amount. The group and category are cleaned here;
// `memo` is cleaned as a description.
Record MakeAllocation(const QDate& month, const QString& group, const QString& category,
                      const Decimal& amount, const QString& commodity, const QString& memo);

}  // namespace quintavel::ynab
