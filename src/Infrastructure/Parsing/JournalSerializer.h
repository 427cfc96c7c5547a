#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/Posting.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/SymbolPosition.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

struct Record;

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
  // The same, writing the amounts of each commodity in `marks` with the decimal mark the journal
  // declares for it (a commodity directive such as "commodity 1.000,00 EUR").
  using DecimalMarks = QHash<QString, QChar>;
  QString Serialize(const Record& record, const DecimalMarks& marks) const;
  // "account <path>", without a line break, type and description.
  QString Serialize(const Account& account) const;
  // The cleared, virtual two-posting record that moves `amount` from "Income:Ready to Assign" to
  // the category's envelope on the month's first day.
  QString SerializeAllocation(const YearMonth& month, const AccountPath& category,
                              const Money& amount, const DecimalMarks& marks = {}) const;
  // "Budget:" followed by the category path without a leading "Expenses:" (any letter case).
  static QString GetBudgetPath(const AccountPath& category);

  // One posting line without indentation or line break, its amount ending `width` characters
  // (UTF-16 units) after the account's start when the account leaves room for it. A posting that
  // still carries what was read from its amount text gets that text back unchanged.
  static QString SerializePosting(const Posting& posting, int width, SymbolPosition position,
                                  const DecimalMarks& marks = {});
  // "!" for Pending, "*" for Cleared, "" for Uncleared.
  static QString StatusMarker(ClearedStatus status);
  // The items that are not empty, joined with `separator`.
  static QString JoinNonEmpty(QStringView separator, const QStringList& items);
  // Appends `separator` and `token` only when the token is not empty.
  static void AppendToken(QString& text, QStringView separator, QStringView token);

  // The text with every line break ("\r\n", "\r" or "\n") as one space: what the serializer
  // writes for a payee, memo or comment, so a record never splits into lines of its own.
  static QString OneLine(QString text);
  // Why an account name would not read back as itself once written (two spaces in a row, a tab,
  // a semicolon or a line break end it early or start something else), or nothing.
  static std::optional<QString> UnwritableAccountName(const QString& name);
  // The first such problem among the record's posting accounts, or nothing.
  static std::optional<QString> UnwritableAccounts(const Record& record);

 private:
  std::shared_ptr<const ICurrencyFormatter> formatter_;
};

}  // namespace quintavel
