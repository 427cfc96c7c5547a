#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <span>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

struct ReviewResult;
struct ReviewRow;

// Pairs the bank rows of one account with that account's journal records and classifies every
// pair and leftover for the import review. Keeps no state; may run on any thread.
class ImportReconciler final {
 public:
  ImportReconciler() = delete;

  // Each bank row is paired with at most one record: first by its import tag stamped on a posting
  // of the account, whatever the record's date, then by equal amount within `fuzzy_match_days`
  // days; each time the record nearest in date wins, then the first in journal order. Callers
  // pass the records stamped with the rows' tags even when they lie outside the widened window.
  // Matches and
  // leftover bank rows are kept as the window [`start`, `end`] (not widened) allows; records no
  // bank row took become OursOnly within the span of the bank rows' dates. The rows come sorted
  // by date, bank chain position, absolute amount, payee and memo.
  static ReviewResult Reconcile(std::span<const BankRecord> bank_rows,
                                const RecordList& journal_records, const QString& account,
                                std::optional<QDate> start, std::optional<QDate> end,
                                int fuzzy_match_days);

  // The date `days` days earlier (WidenStart) or later (WidenEnd); absent stays absent.
  // OutOfRangeError when the result leaves 0001-01-01 to 9999-12-31.
  static std::optional<QDate> WidenStart(std::optional<QDate> date, int days);
  static std::optional<QDate> WidenEnd(std::optional<QDate> date, int days);

  // Conflict when the amounts differ, StatusChanged when the pending flag contradicts the
  // record's status, else Matched.
  static ReviewRow ClassifyPair(std::shared_ptr<const BankRecord> bank_row, const Record& record,
                                const QString& account, Decimal bank_amount, Decimal our_amount);
  // Never for a row without a pending flag; a pending row contradicts a cleared record, a settled
  // row an uncleared or pending one.
  static bool HasStatusMismatch(const BankRecord& bank_row, const Record& record);
  // Minus Outflow when present (even beside an Inflow), else Inflow, else 0.
  static Decimal GetBankAmount(const BankRecord& bank_row);
  // The amount of the first posting to `account` (ignoring case) that has one; 0 without such a
  // posting. The commodity is ignored.
  static Decimal GetOurAmount(const Record& record, const QString& account);
  // "$12.50" or "-$12.50" whatever the journal's currency, with the user's decimal separator and
  // no group separators.
  static QString FormatAmount(Decimal amount);
};

}  // namespace quintavel
