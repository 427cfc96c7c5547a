#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "Common/Option.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/Services/SpendingCalculator.h"

namespace quintavel {

// The left side of the cash-flow diagram: where the period's income came from.
class CashFlowIncome {
 public:
  // A real income posting with an amount of its own.
  static bool IsIncomePosting(const Posting& posting);

  // The income of each payee from `start` to `end` (both included), largest first, payees in
  // first-met order among equals. "Starting Balance" records are left out; each record adds the
  // negated worth of its real income postings, so a loss booked to income lowers its payee's.
  static std::vector<CategorySpending> ByPayee(const RecordList& records, const QDate& start,
                                               const QDate& end, const Option<QString>& currency,
                                               const IRateSource* rates);
};

}  // namespace quintavel
