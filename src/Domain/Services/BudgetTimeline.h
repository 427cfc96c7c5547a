#pragma once

#include <QDate>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

// The budget of every month of one journal snapshot, from one pass over its records. Carry-over
// is cumulative, so the pass keeps, month by month, the envelopes' sums and the ledger's state at
// each month's start; a month's figures are then read from those and from the records of that
// month alone. Answers exactly as BudgetCalculator over the same records, categories, currency
// and rates. Built once per snapshot (off the UI thread: it reads every record); its queries are
// const and safe on any thread.
class BudgetTimeline {
 public:
  // `records` and `rates` are kept for the queries; `rates` may be null (no exposures then).
  BudgetTimeline(std::shared_ptr<const RecordList> records, std::vector<AccountPath> categories,
                 QString currency, std::shared_ptr<const IRateSource> rates);
  // The timeline of `records`, a later list of the journal that `previous` was made from, with
  // the same categories, currency and rates. The pass goes on from the last month before the
  // first record that changed: the records before it must be the same (an unchanged record
  // shares its postings with the previous list), and no later record may lie in an earlier month.
  BudgetTimeline(const BudgetTimeline& previous, std::shared_ptr<const RecordList> records);
  ~BudgetTimeline();
  BudgetTimeline(const BudgetTimeline&) = delete;
  BudgetTimeline& operator=(const BudgetTimeline&) = delete;

  // As BudgetCalculator::GetBudgetState.
  BudgetState GetBudgetState(const YearMonth& month,
                             const std::optional<QDate>& as_of = std::nullopt) const;
  // As BudgetCalculator::GetUncategorizedState.
  CategoryState GetUncategorizedState(const YearMonth& month,
                                      const std::optional<QDate>& as_of = std::nullopt) const;

  const std::shared_ptr<const RecordList>& Records() const;
  const std::vector<AccountPath>& Categories() const;
  const QString& Currency() const;
  const std::shared_ptr<const IRateSource>& Rates() const;
  // How many records at the start of the list were taken over from the previous timeline
  // (0 when it was made from scratch).
  std::size_t ReusedRecords() const;

  // What the pass keeps, and the tables it read the records with (BudgetTimelineData.h, for the
  // timeline's own sources).
  struct Data;
  struct Reader;

 private:
  std::unique_ptr<Data> d_;
};

}  // namespace quintavel
