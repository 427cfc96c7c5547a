#include "Application/Services/ReportCurrencyContext.h"

#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

std::optional<Commodity> ReportCurrency::ValuationCurrency() const {
  if (!HasHistoricalRates) return std::nullopt;
  return ReportingCurrency;
}

const HistoricalRates* ReportCurrency::ValuationRates() const {
  return HasHistoricalRates ? Rates.get() : nullptr;
}

QString ReportCurrency::FlowCurrency(const RecordList& records) const {
  const QString& reporting = ReportingCurrency.Symbol;
  if (HasHistoricalRates) return reporting;
  std::optional<QString> sole;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (!posting.Amount || posting.Amount->Amount.IsZero()) continue;
      const QString& symbol = posting.Amount->Commodity.Symbol;
      if (CurrencyEquivalence::AreSame(symbol, reporting)) return reporting;
      if (!sole) {
        sole = symbol;
      } else if (*sole != symbol) {
        return reporting;
      }
    }
  }
  return sole.value_or(reporting);
}

ReportCurrencyContext::ReportCurrencyContext(std::shared_ptr<IPriceRepo> prices,
                                             std::shared_ptr<ICurrencyFormatter> formatter)
    : prices_(std::move(prices)), formatter_(std::move(formatter)) {}

QCoro::Task<ReportCurrency> ReportCurrencyContext::LoadAsync(CancellationToken /*cancel*/) {
  std::shared_ptr<const std::vector<Price>> prices;
  if (prices_) prices = co_await prices_->GetPricesAsync();
  const QString symbol = formatter_ ? formatter_->Config().Symbol : QStringLiteral("$");
  const std::optional<QString> iso = CurrencyEquivalence::ResolveIso(symbol);
  const bool has_rates = prices && !prices->empty();
  auto rates = has_rates ? std::make_shared<const HistoricalRates>(*prices)
                         : std::make_shared<const HistoricalRates>();
  co_return ReportCurrency{Commodity(iso.value_or(symbol)), std::move(rates), has_rates};
}

}  // namespace quintavel
