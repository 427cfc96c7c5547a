#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PriceNeed.h"

namespace quintavel {

// Works out which commodities of the journal need rates to the reporting currency, and from when.
// A commodity has a rate on a day when the price directives known so far (`rates`) link it to the
// reporting currency on or before that day, through any chain and in either direction.
// Stateless; reads only its arguments.
class PriceFetchPlanner {
 public:
  PriceFetchPlanner() = delete;

  // One need per commodity of the postings (exact text) that is not the reporting currency and
  // lacks a rate in some month from its first use to `today`, with the date of its first use;
  // sorted by commodity (ordinal).
  static std::vector<PriceNeed> Plan(const RecordList& records, const QString& reporting_currency,
                                     const HistoricalRates& rates, const QDate& today);

  // The commodities of the postings (other than the reporting currency) without a rate on
  // `date`, each once, sorted (ordinal).
  static QStringList FindMissingLatest(const RecordList& records, const QString& reporting_currency,
                                       const HistoricalRates& rates, const QDate& date);

  // Whether some month from `from`'s to `to`'s lacks a rate: each month is tested at its last
  // day, the month of `to` at `to` itself.
  static bool HasCoverageGap(const QString& commodity, const QString& reporting_currency,
                             const HistoricalRates& rates, const QDate& from, const QDate& to);
};

}  // namespace quintavel
