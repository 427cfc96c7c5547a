#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/GainLossReport.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// Lots, realised and unrealised gains of the commodities held in the chosen accounts. Pure
// functions over the records passed in; safe on any thread.
class GainLossCalculator {
 public:
  using AccountFilter = std::function<bool(const AccountPath&)>;

  GainLossCalculator() = delete;

  // Builds lots from every record dated on or before `to`, matches disposals by `method` (by
  // average cost for commodities that never carry a braces cost), reports the sales dated from
  // `from` to `to` and values the open lots at `to` through `rates`. The reporting currency has
  // no row of its own.
  static GainLossReport Calculate(const RecordList& records, const QString& reporting_currency,
                                  const IRateSource& rates, const CostBasisMethod& method,
                                  const QDate& from, const QDate& to,
                                  const AccountFilter& account_filter);

  // The commodities of the counted postings that carry a cost in braces.
  static QSet<QString> FindCostBasedCommodities(const RecordList& records,
                                                const AccountFilter& account_filter);

  // The cost of one unit of an acquiring posting in the reporting currency: its braces cost
  // converted, else the commodity's own rate. None without a rate.
  static std::optional<Money> CalculateAcquisitionUnitCost(const Posting& posting,
                                                           const QString& reporting_currency,
                                                           const IRateSource& rates,
                                                           const QDate& day);

  // 1 for the same currency, else what the source knows.
  static std::optional<Decimal> ResolveReportingRate(const QString& from, const QString& to,
                                                     const IRateSource& rates, const QDate& day);

  // What selling `quantity` units of `commodity` brought in, in the reporting currency: the
  // prices written on the record's selling legs when there are any, else the rate of the day
  // (a missing rate counts 0).
  static Decimal CalculateDisposalProceeds(const QString& commodity, Decimal quantity,
                                           std::span<const Posting> postings,
                                           const QString& reporting_currency,
                                           const IRateSource& rates, const QDate& day);
};

}  // namespace quintavel
