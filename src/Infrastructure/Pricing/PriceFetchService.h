#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IPriceFetchService.h"
#include "Application/Contracts/IPriceFetcher.h"
#include "Application/Contracts/IPriceRepo.h"
#include "Common/Clock.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/Price.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel {

// One price fetch for the loaded journal: plans which commodities lack rates to the reporting
// currency, offers them to the fetchers in order (the exchange-rate fetcher, then the
// security-quote fetcher, which gets only what still has no rate today), stores what came back in
// the prices file and reports how many directives were added and what is still unpriced.
class PriceFetchService final : public IPriceFetchService {
 public:
  // What running the fetchers gave.
  struct FetchPlan {
    // Everything the fetchers answered, in the order received.
    std::vector<Price> Fetched;
    QStringList StillUnpriced;
    // Why fetchers answered nothing (each fetcher's reason, in order).
    std::vector<Error> Problems;
    bool operator==(const FetchPlan&) const = default;
  };

  PriceFetchService(std::vector<std::shared_ptr<IPriceFetcher>> fetchers,
                    std::shared_ptr<RecordRepo> records, std::shared_ptr<IPriceRepo> prices,
                    std::shared_ptr<const ICurrencyFormatter> formatter,
                    std::shared_ptr<IClock> clock = IClock::System());

  // Never fails. A save that fails adds nothing and is reported in Errors; fetchers' problems are
  // reported when commodities stay unpriced.
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken cancel = {}) override;

  // Runs the fetchers over the needs of `records` given the prices known so far; writes nothing.
  static QCoro::Task<FetchPlan> PlanFetchAsync(std::vector<std::shared_ptr<IPriceFetcher>> fetchers,
                                               std::shared_ptr<const RecordList> records,
                                               std::vector<Price> known, QString reporting_currency,
                                               QDate today, CancellationToken cancel = {});

  // The configured symbol's ISO code ("$" gives "USD"), else the symbol unchanged.
  QString ReportingCurrency() const;

 private:
  std::vector<std::shared_ptr<IPriceFetcher>> fetchers_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<IPriceRepo> prices_;
  std::shared_ptr<const ICurrencyFormatter> formatter_;
  std::shared_ptr<IClock> clock_;
};

}  // namespace quintavel
