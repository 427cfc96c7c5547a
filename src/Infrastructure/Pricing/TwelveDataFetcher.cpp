#include "Infrastructure/Pricing/TwelveDataFetcher.h"

#include "Common/Exceptions.h"
#include "Infrastructure/Pricing/PriceQueryText.h"

namespace quintavel {

namespace {

using price_query::BaseText;
using price_query::Encoded;
using price_query::EncodedList;

QByteArray DateText(const QDate& date) {
  return date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

// Never lets the key through, in whatever form a text might quote it.
QString WithoutKey(QString text, const QString& key) {
  if (key.isEmpty()) return text;
  text.replace(QString::fromLatin1(Encoded(key)), QStringLiteral("***"));
  text.replace(key, QStringLiteral("***"));
  return text;
}

Error Problem(const ErrorCode& code, const QString& reason, const QString& key) {
  return Error(code,
               WithoutKey(QStringLiteral("Security quotes could not be fetched: ") + reason, key));
}

}  // namespace

QUrl TwelveDataFetcher::DefaultBaseAddress() {
  return QUrl(QStringLiteral("https://api.twelvedata.com/"));
}

QUrl TwelveDataFetcher::QuoteUrl(const QStringList& symbols, const QString& api_key,
                                 const QUrl& base_address) {
  return QUrl::fromEncoded(BaseText(base_address) + "quote?symbol=" + EncodedList(symbols) +
                           "&apikey=" + Encoded(api_key));
}

QUrl TwelveDataFetcher::SeriesUrl(const QStringList& symbols, const QDate& from, const QDate& to,
                                  const QString& api_key, const QUrl& base_address) {
  return QUrl::fromEncoded(BaseText(base_address) + "time_series?symbol=" + EncodedList(symbols) +
                           "&interval=1day&start_date=" + DateText(from) + "&end_date=" +
                           DateText(to) + "&outputsize=5000&apikey=" + Encoded(api_key));
}

std::optional<Price> TwelveDataFetcher::TryQuote(const TwelveDataEntry& entry, const QDate& date) {
  if (!entry.Symbol || !entry.Close || !entry.Currency) return std::nullopt;
  const std::optional<Decimal> close = PricingJsonContext::ParseLenientDecimal(*entry.Close);
  if (!close) return std::nullopt;
  return Price{date, *entry.Symbol, *entry.Currency, *close};
}

void TwelveDataFetcher::ParseSeriesEntry(const TwelveDataEntry& entry, std::vector<Price>& prices) {
  if (!entry.Meta || !entry.Meta->Symbol || !entry.Meta->Currency || !entry.Values) return;
  for (const std::optional<TwelveDataValue>& value : *entry.Values) {
    if (!value || !value->Datetime || !value->Close) continue;
    const std::optional<QDate> date = PricingJsonContext::ParseExactDate(*value->Datetime);
    if (!date) continue;
    const std::optional<Decimal> close = PricingJsonContext::ParseLenientDecimal(*value->Close);
    if (!close) continue;
    prices.push_back(Price{*date, *entry.Meta->Symbol, *entry.Meta->Currency, *close});
  }
}

std::vector<Price> TwelveDataFetcher::ParseQuotes(const QByteArray& json, const QDate& date) {
  const std::optional<TwelveDataEntry> single = PricingJsonContext::ReadTwelveDataEntry(json);
  if (single && single->Close) {
    std::optional<Price> price = TryQuote(*single, date);
    if (!price) return {};
    return {*price};
  }
  std::vector<Price> prices;
  for (const auto& [symbol, entry] : PricingJsonContext::ReadTwelveDataEntries(json)) {
    if (!entry) continue;
    if (std::optional<Price> price = TryQuote(*entry, date)) prices.push_back(*price);
  }
  return prices;
}

std::vector<Price> TwelveDataFetcher::ParseSeries(const QByteArray& json) {
  std::vector<Price> prices;
  const std::optional<TwelveDataEntry> single = PricingJsonContext::ReadTwelveDataEntry(json);
  if (single && single->Values) {
    ParseSeriesEntry(*single, prices);
    return prices;
  }
  for (const auto& [symbol, entry] : PricingJsonContext::ReadTwelveDataEntries(json)) {
    if (entry) ParseSeriesEntry(*entry, prices);
  }
  return prices;
}

TwelveDataPriceFetcher::TwelveDataPriceFetcher(std::shared_ptr<IHttpClientFactory> http,
                                               std::shared_ptr<ICredentialStore> secrets,
                                               QUrl base_address)
    : http_(std::move(http)),
      secrets_(std::move(secrets)),
      base_address_(std::move(base_address)) {}

QCoro::Task<FetchedPrices> TwelveDataPriceFetcher::FetchAsync(QStringList commodities,
                                                              QString quote_currency, QDate from,
                                                              QDate to, CancellationToken cancel) {
  if (commodities.isEmpty()) co_return FetchedPrices{};
  const std::optional<QString> stored = co_await secrets_->GetSecretAsync(kApiKeyName, cancel);
  if (!stored || stored->isEmpty()) co_return FetchedPrices{};
  const QString key = *stored;

  std::shared_ptr<IHttpClient> client = http_->CreateClient();
  const bool latest = from >= to;
  HttpRequest request;
  request.Url = latest ? TwelveDataFetcher::QuoteUrl(commodities, key, base_address_)
                       : TwelveDataFetcher::SeriesUrl(commodities, from, to, key, base_address_);

  const Result<HttpResponse> response = co_await client->SendAsync(request, cancel);
  if (!response.IsOk()) {
    co_return FetchedPrices{{}, Problem(response.Error().Code, response.Error().Message, key)};
  }
  const QByteArray& body = response.Value().Body;
  if (!response.Value().IsSuccess()) {
    co_return FetchedPrices{
        {},
        Problem(ErrorCode::Exception,
                QStringLiteral("the service answered with status ") +
                    QString::number(response.Value().StatusCode) + QStringLiteral("."),
                key)};
  }
  try {
    std::vector<Price> prices =
        latest ? TwelveDataFetcher::ParseQuotes(body, to) : TwelveDataFetcher::ParseSeries(body);
    if (prices.empty()) {
      // The service refuses a request (a wrong key, no credits left) with an error object.
      if (std::optional<QString> refusal = PricingJsonContext::ReadServiceErrorMessage(body)) {
        co_return FetchedPrices{
            {},
            Problem(ErrorCode::Exception,
                    QStringLiteral("the service refused the request. ") + *refusal, key)};
      }
    }
    co_return FetchedPrices{std::move(prices), std::nullopt};
  } catch (const std::exception& error) {
    if (std::optional<QString> refusal = PricingJsonContext::ReadServiceErrorMessage(body)) {
      co_return FetchedPrices{
          {},
          Problem(ErrorCode::Exception,
                  QStringLiteral("the service refused the request. ") + *refusal, key)};
    }
    co_return FetchedPrices{{},
                            Problem(ErrorCode::Exception,
                                    QStringLiteral("the service's answer could not be read. ") +
                                        ExceptionMessage(error),
                                    key)};
  }
}

}  // namespace quintavel
