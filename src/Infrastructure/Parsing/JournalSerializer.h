#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/SymbolPosition.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

// Writes records, account declarations and budget allocations in the journal text form that
// JournalParser reads back. Holds nothing but the formatter, whose symbol position it reads at
// every call, so a changed currency setting applies to the next text written. Callable from any
// thread.
class JournalSerializer {
 public:
  explicit JournalSerializer(std::shared_ptr<const ICurrencyFormatter> formatter);

  // The record's block: header line, any record comment lines, each posting line followed by its
  // comment lines, every line ended by "\n", then a blank line unless the record was read without
  // one. Amounts end in the record's amount column (56 for a record never written).
  QString Serialize(const Record& record) const;
  // "account <path>", without a line break, type and description.
  QString Serialize(const Account& account) const;
  // The cleared, virtual two-posting record that moves `amount` from "Income:Ready to Assign" to
  // the category's envelope on the month's first day.
  QString SerializeAllocation(const YearMonth& month, const AccountPath& category,
                              const Money& amount) const;
  // "Budget:" followed by the category path without a leading "Expenses:" (any letter case).
  static QString GetBudgetPath(const AccountPath& category);

  // One posting line without indentation or line break, its amount ending `width` characters
  // (UTF-16 units) after the account's start when the account leaves room for it.
  static QString SerializePosting(const Posting& posting, int width, SymbolPosition position);
  // "!" for Pending, "*" for Cleared, "" for Uncleared.
  static QString StatusMarker(ClearedStatus status);
  // The items that are not empty, joined with `separator`.
  static QString JoinNonEmpty(QStringView separator, const QStringList& items);
  // Appends `separator` and `token` only when the token is not empty.
  static void AppendToken(QString& text, QStringView separator, QStringView token);

 private:
  std::shared_ptr<const ICurrencyFormatter> formatter_;
};

}  // namespace quintavel
