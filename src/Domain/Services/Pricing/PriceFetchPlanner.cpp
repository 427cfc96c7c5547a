#include "Domain/Services/Pricing/PriceFetchPlanner.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// The commodity of a posting that counts for planning, or an empty text.
QString PlannedCommodity(const Posting& posting, const QString& reporting_currency) {
  if (!posting.Amount) return {};
  const QString& commodity = posting.Amount->Commodity.Symbol;
  if (commodity.isEmpty() || CurrencyEquivalence::AreSame(commodity, reporting_currency)) return {};
  return commodity;
}

bool HasRate(const QString& commodity, const QString& reporting_currency,
             const HistoricalRates& rates, const QDate& date) {
  return rates.GetRate(commodity, reporting_currency, date).has_value();
}

}  // namespace

std::vector<PriceNeed> PriceFetchPlanner::Plan(const RecordList& records,
                                               const QString& reporting_currency,
                                               const HistoricalRates& rates, const QDate& today) {
  QHash<QString, QDate> first_use;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      const QString commodity = PlannedCommodity(posting, reporting_currency);
      if (commodity.isEmpty()) continue;
      auto found = first_use.find(commodity);
      if (found == first_use.end()) {
        first_use.insert(commodity, record.Date);
      } else if (record.Date < *found) {
        *found = record.Date;
      }
    }
  }

  std::vector<PriceNeed> needs;
  for (auto it = first_use.cbegin(); it != first_use.cend(); ++it) {
    if (HasCoverageGap(it.key(), reporting_currency, rates, it.value(), today)) {
      needs.push_back(PriceNeed{it.key(), it.value()});
    }
  }
  std::sort(needs.begin(), needs.end(),
            [](const PriceNeed& a, const PriceNeed& b) { return a.Commodity < b.Commodity; });
  return needs;
}

QStringList PriceFetchPlanner::FindMissingLatest(const RecordList& records,
                                                 const QString& reporting_currency,
                                                 const HistoricalRates& rates, const QDate& date) {
  QSet<QString> seen;
  QStringList missing;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      const QString commodity = PlannedCommodity(posting, reporting_currency);
      if (commodity.isEmpty() || seen.contains(commodity)) continue;
      seen.insert(commodity);
      if (!HasRate(commodity, reporting_currency, rates, date)) missing.push_back(commodity);
    }
  }
  std::sort(missing.begin(), missing.end());
  return missing;
}

bool PriceFetchPlanner::HasCoverageGap(const QString& commodity, const QString& reporting_currency,
                                       const HistoricalRates& rates, const QDate& from,
                                       const QDate& to) {
  if (!from.isValid() || !to.isValid()) return false;
  QDate month(from.year(), from.month(), 1);
  while (month <= to) {
    const QDate last = QDate(month.year(), month.month(), month.daysInMonth());
    const QDate day = to < last ? to : last;
    if (!HasRate(commodity, reporting_currency, rates, day)) return true;
    month = month.addMonths(1);
  }
  return false;
}

}  // namespace quintavel
