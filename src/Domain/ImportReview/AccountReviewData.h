#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

struct ReviewRow;

// What reconciling one account gives the review: its rows and the balance to start them from, or
// why it could not be reconciled (then no rows).
struct ReconciledAccount {
  std::shared_ptr<const std::vector<ReviewRow>> Rows{};
  Decimal StartingBalance{};
  std::optional<QString> Error{};
};

// What the import review is given for one account: the bank rows, the journal records offered to
// the matching, the balance before the review's first day and the user's date range.
//
// The lists are shared, never copied, and compared by identity: a review of thousands of rows
// against a large journal hands the same lists from the importer to the review and its workers.
struct AccountReviewData {
  template <class T>
  using List = std::shared_ptr<const std::vector<T>>;

  QString AccountPath{};
  List<BankRecord> BankRecords = std::make_shared<const std::vector<BankRecord>>();
  std::shared_ptr<const RecordList> OurRecords = NoRecords();
  Decimal StartingBalance{};
  std::optional<QDate> FilterStartDate{};
  // Inclusive.
  std::optional<QDate> FilterEndDate{};
  int FuzzyMatchDays = 0;
  // Rows an importer already classified; the review shows them instead of reconciling.
  std::optional<List<ReviewRow>> PreReconciledRows{};
  // Every journal record of the account, unfiltered, for starting balances at other dates.
  std::shared_ptr<const RecordList> AllOurRecords{};

  // The usual way to make one. Keeps the records dated within the range widened by
  // `fuzzy_match_days` on each side, and also those outside it that carry the import tag of one
  // of the bank rows on a posting to the account: the reconciler pairs such a record with its row
  // whatever its date, and without it the row would be imported a second time. The starting
  // balance is taken at the start date, else at the earliest bank date, over all `records`.
  static AccountReviewData Build(QString account_path, List<BankRecord> bank_records,
                                 std::shared_ptr<const RecordList> records,
                                 std::optional<QDate> start_date, std::optional<QDate> end_date,
                                 int fuzzy_match_days);
  static AccountReviewData Build(QString account_path, std::vector<BankRecord> bank_records,
                                 RecordList records, std::optional<QDate> start_date,
                                 std::optional<QDate> end_date, int fuzzy_match_days);

  // The records for starting balances: AllOurRecords, else OurRecords.
  const RecordList& RecordsForBalance() const {
    return AllOurRecords ? *AllOurRecords : *OurRecords;
  }

  // Pairs the bank rows with the journal's records (ImportReconciler) within `fuzzy_match_days`.
  // A bank row dated before the range (paired by its import tag) moves the starting balance back
  // to its day. Safe on any thread.
  ReconciledAccount Reconcile(int fuzzy_match_days) const;

  bool operator==(const AccountReviewData&) const = default;
  QString ToString() const;

 private:
  // A new empty list (out of line, where the record type is known).
  static std::shared_ptr<const RecordList> NoRecords();
};

}  // namespace quintavel
