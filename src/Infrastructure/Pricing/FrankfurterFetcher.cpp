#include "Infrastructure/Pricing/FrankfurterFetcher.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Pricing/PriceQueryText.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

namespace {

using price_query::BaseText;
using price_query::Encoded;
using price_query::EncodedList;

Decimal Divisor(const std::optional<Decimal>& amount) { return amount.value_or(Decimal::One); }

QDate RequireDate(const std::optional<QString>& text) {
  if (!text) throw TextFormatError(QStringLiteral("The answer has no date."));
  const std::optional<QDate> date = PricingJsonContext::ParseExactDate(*text);
  if (!date) throw TextFormatError(QStringLiteral("The answer's date is not a date: ") + *text);
  return *date;
}

Error Problem(const QString& reason) {
  return Error(ErrorCode::Exception,
               QStringLiteral("Exchange rates could not be fetched: ") + reason);
}

}  // namespace

QUrl FrankfurterFetcher::DefaultBaseAddress() {
  return QUrl(QStringLiteral("https://api.frankfurter.dev/v1/"));
}

QUrl FrankfurterFetcher::LatestUrl(const QString& quote_currency, const QStringList& codes,
                                   const QUrl& base_address) {
  return QUrl::fromEncoded(BaseText(base_address) + "latest?base=" + Encoded(quote_currency) +
                           "&symbols=" + EncodedList(codes));
}

QUrl FrankfurterFetcher::SeriesUrl(const QString& quote_currency, const QStringList& codes,
                                   const QDate& from, const QUrl& base_address) {
  return QUrl::fromEncoded(BaseText(base_address) +
                           from.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
                           "..?base=" + Encoded(quote_currency) + "&symbols=" + EncodedList(codes));
}

std::vector<Price> FrankfurterFetcher::ParseLatest(const QByteArray& json) {
  const std::optional<FrankfurterLatest> latest = PricingJsonContext::ReadFrankfurterLatest(json);
  if (!latest || !latest->Base || !latest->Rates) return {};
  const QDate date = RequireDate(latest->Date);
  const Decimal divisor = Divisor(latest->Amount);
  std::vector<Price> prices;
  prices.reserve(latest->Rates->size());
  for (const auto& [code, rate] : *latest->Rates) {
    prices.push_back(Price{date, *latest->Base, code, rate / divisor});
  }
  return prices;
}

std::vector<Price> FrankfurterFetcher::ParseSeries(const QByteArray& json) {
  const std::optional<FrankfurterSeries> series = PricingJsonContext::ReadFrankfurterSeries(json);
  if (!series || !series->Base || !series->Rates) return {};
  const Decimal divisor = Divisor(series->Amount);
  std::vector<Price> prices;
  for (const auto& [date_text, rates] : *series->Rates) {
    const QDate date = RequireDate(date_text);
    for (const auto& [code, rate] : rates) {
      prices.push_back(Price{date, *series->Base, code, rate / divisor});
    }
  }
  return prices;
}

FrankfurterPriceFetcher::FrankfurterPriceFetcher(std::shared_ptr<IHttpClientFactory> http,
                                                 QUrl base_address)
    : http_(std::move(http)), base_address_(std::move(base_address)) {}

QCoro::Task<FetchedPrices> FrankfurterPriceFetcher::FetchAsync(QStringList commodities,
                                                               QString quote_currency, QDate from,
                                                               QDate to, CancellationToken cancel) {
  if (commodities.isEmpty()) co_return FetchedPrices{};
  std::shared_ptr<IHttpClient> client = http_->CreateClient();
  const bool latest = from >= to;
  HttpRequest request;
  request.Url =
      latest ? FrankfurterFetcher::LatestUrl(quote_currency, commodities, base_address_)
             : FrankfurterFetcher::SeriesUrl(quote_currency, commodities, from, base_address_);

  const Result<HttpResponse> response = co_await client->SendAsync(request, cancel);
  if (!response.IsOk()) {
    co_return FetchedPrices{
        {},
        Error(response.Error().Code,
              QStringLiteral("Exchange rates could not be fetched: ") + response.Error().Message)};
  }
  if (!response.Value().IsSuccess()) {
    co_return FetchedPrices{
        {},
        Problem(QStringLiteral("the service answered with status ") +
                QString::number(response.Value().StatusCode) + QStringLiteral("."))};
  }
  try {
    std::vector<Price> prices = latest ? FrankfurterFetcher::ParseLatest(response.Value().Body)
                                       : FrankfurterFetcher::ParseSeries(response.Value().Body);
    co_return FetchedPrices{std::move(prices), std::nullopt};
  } catch (const std::exception& error) {
    co_return FetchedPrices{{},
                            Problem(QStringLiteral("the service's answer could not be read. ") +
                                    ExceptionMessage(error))};
  }
}

}  // namespace quintavel
