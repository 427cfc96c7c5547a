#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IPriceRepo.h"
#include "Common/CancellationToken.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/ValueObjects/Commodity.h"

namespace quintavel {

// The currency every report values its amounts in, and the rates of the journal's price
// directives, worked out once per report load.
struct ReportCurrency {
  Commodity ReportingCurrency;
  // Never null; shared so that two records of one load compare equal.
  std::shared_ptr<const HistoricalRates> Rates;
  bool HasHistoricalRates = false;

  // The reporting currency when there is anything to value with, otherwise none.
  std::optional<Commodity> ValuationCurrency() const;
  // The rates when there is anything to value with, otherwise null.
  const HistoricalRates* ValuationRates() const;

  // The currency a report of flows values every amount in: the reporting one; without price
  // directives, a journal whose postings hold one commodity only is added up in that one (as
  // net worth does). Amounts of any other commodity without a rate are left out and named.
  QString FlowCurrency(const RecordList& records) const;

  // The rate source compares by identity: equal prices in two loads are two sources.
  friend bool operator==(const ReportCurrency& a, const ReportCurrency& b) {
    return a.ReportingCurrency == b.ReportingCurrency && a.Rates == b.Rates &&
           a.HasHistoricalRates == b.HasHistoricalRates;
  }
};

// Builds a fresh ReportCurrency for each report load from the loaded prices and the journal
// folder's currency symbol. Holds no state of its own, so reports may call it at the same time.
class ReportCurrencyContext final {
 public:
  ReportCurrencyContext(std::shared_ptr<IPriceRepo> prices,
                        std::shared_ptr<ICurrencyFormatter> formatter);

  const std::shared_ptr<ICurrencyFormatter>& Formatter() const { return formatter_; }

  // "$" becomes "USD"; a symbol without an ISO code ("CHF", "zł") is taken as it stands.
  QCoro::Task<ReportCurrency> LoadAsync(CancellationToken cancel = {});

 private:
  std::shared_ptr<IPriceRepo> prices_;
  std::shared_ptr<ICurrencyFormatter> formatter_;
};

}  // namespace quintavel
