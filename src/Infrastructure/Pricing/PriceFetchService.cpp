#include "Infrastructure/Pricing/PriceFetchService.h"

#include <QSet>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PriceFetchPlanner.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"

namespace quintavel {

PriceFetchService::PriceFetchService(std::vector<std::shared_ptr<IPriceFetcher>> fetchers,
                                     std::shared_ptr<RecordRepo> records,
                                     std::shared_ptr<IPriceRepo> prices,
                                     std::shared_ptr<const ICurrencyFormatter> formatter,
                                     std::shared_ptr<IClock> clock)
    : fetchers_(std::move(fetchers)),
      records_(std::move(records)),
      prices_(std::move(prices)),
      formatter_(std::move(formatter)),
      clock_(std::move(clock)) {}

QString PriceFetchService::ReportingCurrency() const {
  const QString symbol = formatter_->Config().Symbol;
  return CurrencyEquivalence::ResolveIso(symbol).value_or(symbol);
}

QCoro::Task<PriceFetchService::FetchPlan> PriceFetchService::PlanFetchAsync(
    std::vector<std::shared_ptr<IPriceFetcher>> fetchers, std::shared_ptr<const RecordList> records,
    std::vector<Price> known, QString reporting_currency, QDate today, CancellationToken cancel) {
  static const RecordList kNone;
  const RecordList& all = records ? *records : kNone;
  std::vector<Price> working = std::move(known);
  HistoricalRates rates(working);
  const std::vector<PriceNeed> needs =
      PriceFetchPlanner::Plan(all, reporting_currency, rates, today);
  if (needs.empty()) co_return FetchPlan{};

  QDate from = needs.front().From;
  QStringList pending;
  for (const PriceNeed& need : needs) {
    if (need.From < from) from = need.From;
    pending.push_back(need.Commodity);
  }

  FetchPlan plan;
  for (const std::shared_ptr<IPriceFetcher>& fetcher : fetchers) {
    if (pending.isEmpty()) break;
    FetchedPrices answer =
        co_await fetcher->FetchAsync(pending, reporting_currency, from, today, cancel);
    if (answer.Problem) plan.Problems.push_back(*answer.Problem);
    if (answer.Prices.empty()) continue;
    plan.Fetched.insert(plan.Fetched.end(), answer.Prices.begin(), answer.Prices.end());
    working.insert(working.end(), answer.Prices.begin(), answer.Prices.end());
    rates = HistoricalRates(working);
    QStringList still;
    for (const QString& commodity : pending) {
      if (!rates.GetRate(commodity, reporting_currency, today)) still.push_back(commodity);
    }
    pending = std::move(still);
  }
  plan.StillUnpriced = PriceFetchPlanner::FindMissingLatest(all, reporting_currency,
                                                            HistoricalRates(working), today);
  co_return plan;
}

QCoro::Task<PriceFetchResult> PriceFetchService::FetchMissingAsync(CancellationToken cancel) {
  const QString reporting = ReportingCurrency();
  Result<RecordRepo::SharedRecords> listed = co_await records_->GetAllAsync(cancel);
  RecordRepo::SharedRecords records = listed.IsOk() ? std::move(listed).Value() : nullptr;
  const std::shared_ptr<const std::vector<Price>> known_view = co_await prices_->GetPricesAsync();
  std::vector<Price> known = known_view ? *known_view : std::vector<Price>();
  const QDate today = clock_->UtcNow().Date();

  FetchPlan plan =
      co_await PlanFetchAsync(fetchers_, records, std::move(known), reporting, today, cancel);

  PriceFetchResult result;
  result.StillUnpriced = plan.StillUnpriced;
  if (!plan.StillUnpriced.isEmpty()) result.Errors = plan.Problems;

  // A commodity whose name the journal could not read back is not stored; say so once.
  std::vector<Price> storable;
  storable.reserve(plan.Fetched.size());
  QSet<QString> refused;
  for (Price& price : plan.Fetched) {
    if (std::optional<QString> problem = PricesJournalWriter::PriceProblem(price)) {
      if (!refused.contains(*problem)) {
        refused.insert(*problem);
        result.Errors.push_back(Error(ErrorCode::Exception, *problem));
      }
      continue;
    }
    storable.push_back(std::move(price));
  }
  if (!storable.empty()) {
    const Result<int> saved = co_await prices_->SavePricesAsync(std::move(storable), cancel);
    if (saved.IsOk()) {
      result.Added = saved.Value();
    } else {
      result.Errors.push_back(Error(
          saved.Error().Code, QStringLiteral("Failed to save prices: ") + saved.Error().Message));
    }
  }
  co_return result;
}

}  // namespace quintavel
