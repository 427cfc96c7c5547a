#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

// The plan screen's access to the envelope budget: states read from the loaded journal, and
// assignments written to it as allocation records (one per category and month).
class IBudgetRepo {
 public:
  virtual ~IBudgetRepo() = default;

  // The ISO code of the configured currency symbol, else the symbol itself.
  virtual QString ReportingCurrency() const = 0;

  virtual QCoro::Task<Result<BudgetState>> GetStateAsync(YearMonth month, AsOfMode mode,
                                                         CancellationToken cancel = {}) = 0;
  // The state of "Expenses:Uncategorized".
  virtual QCoro::Task<Result<CategoryState>> GetUncategorizedStateAsync(
      YearMonth month, AsOfMode mode, CancellationToken cancel = {}) = 0;
  // The category's whole assignment for the month becomes `amount`.
  virtual QCoro::Task<Result<Unit>> SetAllocationAsync(YearMonth month, AccountPath category,
                                                       Money amount,
                                                       CancellationToken cancel = {}) = 0;
  // Both assignments change in one commit; the caller gives both new amounts.
  virtual QCoro::Task<Result<Unit>> MoveMoneyAsync(YearMonth month, AccountPath source,
                                                   Money source_amount, AccountPath target,
                                                   Money target_amount,
                                                   CancellationToken cancel = {}) = 0;
  // How many units of `to` one unit of `from` is worth today, by the journal's price directives;
  // nothing when no rate is known.
  virtual QCoro::Task<std::optional<Decimal>> GetRateTodayAsync(QString from, QString to,
                                                                CancellationToken cancel = {}) = 0;
  // Moves the category's postings to the uncategorized accounts, then removes its declarations.
  virtual QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString name,
                                                        CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
