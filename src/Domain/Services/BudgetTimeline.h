#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/Record.h"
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
  BudgetTimeline(std::shared_ptr<const std::vector<Record>> records,
                 std::vector<AccountPath> categories, QString currency,
                 std::shared_ptr<const IRateSource> rates);
  ~BudgetTimeline();
  BudgetTimeline(const BudgetTimeline&) = delete;
  BudgetTimeline& operator=(const BudgetTimeline&) = delete;

  // As BudgetCalculator::GetBudgetState.
  BudgetState GetBudgetState(const YearMonth& month,
                             const std::optional<QDate>& as_of = std::nullopt) const;
  // As BudgetCalculator::GetUncategorizedState.
  CategoryState GetUncategorizedState(const YearMonth& month,
                                      const std::optional<QDate>& as_of = std::nullopt) const;

  const std::shared_ptr<const std::vector<Record>>& Records() const;
  const std::vector<AccountPath>& Categories() const;
  const QString& Currency() const;
  const std::shared_ptr<const IRateSource>& Rates() const;

  // What the pass keeps; opaque outside the source.
  struct Data;

 private:
  std::unique_ptr<Data> d_;
};

}  // namespace quintavel
