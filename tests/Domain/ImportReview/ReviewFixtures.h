/*
 * Builds bank rows, journal records and review rows from short literals, so a test states only the
 * values it checks. A bank row starts in Bank and passes by value through WithBalance or
 * WithPending, which hand back a changed copy. Journal assembles its two postings with PostingOf,
 * and Row joins a bank row and a record under one classification. The PrintTo overloads stand in
 * quintavel rather than in review_fixtures, where GoogleTest can find them through
 * argument-dependent lookup when an expectation fails.
 */
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Record.h"
#include "Domain/ImportReview/ReviewRow.h"
#include "Support/ScopedLocale.h"

// Builders for the import review's tests: bank rows, journal records of one account, review rows.
namespace quintavel::review_fixtures {

inline const QString kChecking = QStringLiteral("Assets:Bank:Checking");

inline Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

inline QDate Day(int year, int month, int day) { return QDate(year, month, day); }

// A bank row of `amount` (negative: an outflow).
inline BankRecord Bank(const QDate& date, const char* amount, const QString& id = {},
                       const QString& payee = QStringLiteral("Shop")) {
  BankRecord row;
  row.BankId = id;
  row.Date = date;
  row.Payee = payee;
  const Decimal value = D(amount);
  // Outflow holds a positive figure: "-10" sets Outflow to 10 and leaves Inflow alone. Zero goes
  // to Inflow.
  if (value.Sign() < 0) {
    row.Outflow = -value;
  } else {
    row.Inflow = value;
  }
  return row;
}

inline BankRecord WithBalance(BankRecord row, const char* balance, int order = 0) {
  row.RunningBalance = D(balance);
  row.Order = order;
  return row;
}

inline BankRecord WithPending(BankRecord row, std::optional<bool> pending) {
  row.IsPending = pending;
  return row;
}

inline Posting PostingOf(const QString& account, std::optional<const char*> amount,
                         std::optional<QString> tag = std::nullopt) {
  Posting posting;
  posting.Account = AccountPath(account);
  // Without an amount the posting keeps its default Amount, which is how Journal leaves its
  // expense side.
  if (amount) posting.Amount = Money(D(*amount), Commodity(QStringLiteral("$")));
  posting.SetImportTag(std::move(tag));
  return posting;
}

// A record moving `amount` on `account` against an expense, with a fresh id.
inline Record Journal(const QDate& date, const char* amount, const QString& account = kChecking,
                      std::optional<QString> tag = std::nullopt,
                      ClearedStatus status = ClearedStatus::Cleared,
                      const QString& payee = QStringLiteral("Shop")) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Status = status;
  record.Payee = payee;
  return record.WithPostings(
      std::vector<Posting>{PostingOf(account, amount, std::move(tag)),
                           PostingOf(QStringLiteral("Expenses:Food"), std::nullopt)});
}

inline ReviewRow Row(RecordMergeType type, std::optional<BankRecord> bank,
                     std::optional<Record> ours = std::nullopt) {
  ReviewRow row;
  row.Classification = type;
  // Copies of the row share this one immutable bank record. Without a bank row the pointer stays
  // null, so check it before reading through it.
  if (bank) row.BankRecord = std::make_shared<const BankRecord>(std::move(*bank));
  row.OurRecord = std::move(ours);
  // The row is filed under kChecking even when the record was built on another account.
  row.AccountPath = kChecking;
  return row;
}

using ScopedLocale = quintavel::testing::ScopedLocale;

}  // namespace quintavel::review_fixtures

namespace quintavel {

inline void PrintTo(const Decimal& value, std::ostream* out) {
  *out << value.ToString().toStdString();
}

inline void PrintTo(RecordMergeType type, std::ostream* out) {
  // Indexed by the enumerator's number, so the names must keep the order of RecordMergeType, and a
  // new enumerator needs its name here.
  static const char* const kNames[] = {"Matched", "Conflict", "OursOnly", "BankOnly",
                                       "StatusChanged"};
  *out << kNames[static_cast<int>(type)];
}

}  // namespace quintavel
