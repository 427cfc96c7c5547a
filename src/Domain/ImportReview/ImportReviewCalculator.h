#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/BalancedRow.h"
#include "Domain/ImportReview/PostingBatchCarver.h"
#include "Domain/ImportReview/ReviewGroup.h"
#include "Domain/ImportReview/ReviewRow.h"

namespace quintavel {

// The running balances of the import review and its period groups. Keeps no state; may run on
// any thread.
class ImportReviewCalculator final {
 public:
  ImportReviewCalculator() = delete;

  // The posting chain's batches and, per review row, the batch holding its bank row.
  struct ChainContext {
    std::vector<PostingBatch> Batches{};
    std::vector<std::optional<int>> RowBatchIndex{};

    bool operator==(const ChainContext&) const = default;
  };

  // One balanced row per review row, in the same order, and the chain when one was found.
  struct ChainAwareBalances {
    std::vector<BalancedRow> Balanced{};
    std::optional<ChainContext> Chain{};

    bool operator==(const ChainAwareBalances&) const = default;
  };

  // The bank balance after each row, and the chain it was read from when there is one.
  struct BankContext {
    std::vector<Decimal> BankBalances{};
    std::optional<ChainContext> Chain{};
  };

  // Consecutive review rows of one date: rows [First, First + Count).
  struct DayRun {
    int First = 0;
    int Count = 0;
  };

  // Row index to the user's choice, for rows that are not Matched; a row without one takes Bank.
  using Choices = QHash<int, ResolveChoice>;

  // The balances of `rows` (in display order) from `starting_balance`. With a posting chain the
  // journal balance is brought back to the bank's at the start of every later batch, so a
  // difference shows only within the batch where it arises.
  static ChainAwareBalances ComputeWithContext(std::span<const ReviewRow> rows,
                                               Decimal starting_balance, const Choices& choices,
                                               const QString& account);

  // The sum of every posting to `account` (ignoring case) with an amount, over the records dated
  // before `date`; the commodity is ignored.
  static Decimal ComputeStartingBalance(const RecordList& records, const QString& account,
                                        const QDate& date);

  // The bank balances through the posting chain of the rows' bank rows, else the fallback.
  static BankContext ComputeBankContext(std::span<const ReviewRow> rows,
                                        std::span<const Decimal> bank_amounts,
                                        Decimal starting_balance);
  // Without a chain: anchored on the first day whose bank rows all carry a running balance, else
  // the starting balance plus the bank amounts.
  static std::vector<Decimal> FallbackComputeBankBalances(std::span<const ReviewRow> rows,
                                                          std::span<const Decimal> bank_amounts,
                                                          Decimal starting_balance);
  // -1 when the bank states balances with the opposite sign to the journal's (a card's amount
  // owed), judged at the anchor row; +1 otherwise, including whenever a balance is zero.
  static int DetectSignConvention(std::span<const ReviewRow> rows,
                                  std::span<const Decimal> bank_amounts, DayRun anchor_day,
                                  Decimal starting_balance);
  // The balance before the day, from its first row (by bank Order) that carries a balance; 0 when
  // none does.
  static Decimal ComputeStartOfDay(std::span<const ReviewRow> rows,
                                   std::span<const Decimal> bank_amounts, DayRun day, int sign);
  static Decimal ComputeDayBankTotal(DayRun day, std::span<const ReviewRow> rows,
                                     std::span<const Decimal> bank_amounts);
  // What the journal will hold for the row once `choice` is applied; absent when nothing.
  static std::optional<Decimal> GetResolvedOurAmount(const ReviewRow& row, ResolveChoice choice,
                                                     const QString& account);

  // Minus Outflow, else Inflow, else 0; 0 for a row without a bank row.
  static Decimal GetBankAmount(const ReviewRow& row);
  static Decimal GetBankAmountFromRecord(const BankRecord& bank_row);
  // The amount of the first posting to `account` (ignoring case); 0 when it has none or there is
  // no such posting.
  static Decimal GetOurPostingAmount(const Record& record, const QString& account);

  // The review rows under period headings, in display order: runs of consecutive rows with the
  // same label. `balances` must have been computed for `rows`.
  static std::vector<ReviewGroup> GroupByPeriod(std::span<const ReviewRow> rows,
                                                const ChainAwareBalances& balances,
                                                ReviewPeriod period);
  // The bank row's date, else the record's.
  static std::optional<QDate> GetRowDate(const ReviewRow& row);
  // "2025-01-31", "2025-W05" or "Jan 2025" in the user's locale; "" without a date.
  static QString GetPeriodLabel(std::optional<QDate> date, ReviewPeriod period);
  // The ISO 8601 week: week-year, "-W" and two-digit week number.
  static QString GetWeekLabel(const QDate& date);
  // "Dec 30 - Jan 5" for "2025-W01"; any other text comes back unchanged.
  static QString GetWeekTooltip(const QString& label);
  static ReviewGroup MakeGroup(QString label, std::vector<BalancedRow> rows,
                               std::span<const std::optional<int>> batch_indices,
                               std::span<const PostingBatch> batches);
  // The rows cut where the bank's batch changes; rows outside the chain join the run they follow.
  static std::vector<ReviewBatch> BuildReviewBatches(
      std::span<const BalancedRow> rows, std::span<const std::optional<int>> batch_indices,
      std::span<const PostingBatch> batches);
};

}  // namespace quintavel
