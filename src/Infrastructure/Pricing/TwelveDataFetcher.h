#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/IPriceFetcher.h"
#include "Domain/ValueObjects/Price.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

// The pure steps of asking the security-quote service Twelve Data: the request addresses and the
// reading of its answers, which give one entry or an object of entries by symbol.
class TwelveDataFetcher {
 public:
  TwelveDataFetcher() = delete;

  // The root of the public service's interface.
  static QUrl DefaultBaseAddress();

  // base + "quote?symbol=" + the symbols joined by "," + "&apikey=" + key; every value
  // percent-encoded.
  static QUrl QuoteUrl(const QStringList& symbols, const QString& api_key,
                       const QUrl& base_address = DefaultBaseAddress());
  // base + "time_series?symbol=" + symbols + "&interval=1day&start_date=" + from + "&end_date=" +
  // to + "&outputsize=5000&apikey=" + key.
  static QUrl SeriesUrl(const QStringList& symbols, const QDate& from, const QDate& to,
                        const QString& api_key, const QUrl& base_address = DefaultBaseAddress());

  // Latest quotes, each dated `date`. Throws TextFormatError for an answer that does not fit.
  static std::vector<Price> ParseQuotes(const QByteArray& json, const QDate& date);
  // Daily closes. Throws TextFormatError for an answer that does not fit.
  static std::vector<Price> ParseSeries(const QByteArray& json);
  // Adds the closes of one series entry that has meta with symbol and currency, and values; a
  // value without a plain date or a readable close is skipped.
  static void ParseSeriesEntry(const TwelveDataEntry& entry, std::vector<Price>& prices);
  // The price of a quote entry with symbol, a readable close and currency, dated `date`.
  static std::optional<Price> TryQuote(const TwelveDataEntry& entry, const QDate& date);
};

// The security-quote fetcher: asks Twelve Data for the commodities that are still without a rate,
// all symbols in one request, with the API key from the secret store. Without a key nothing is
// asked. Never fails; a request that went wrong answers no prices and says why, and no message
// ever holds the key.
class TwelveDataPriceFetcher final : public IPriceFetcher {
 public:
  static inline const QString kApiKeyName = QStringLiteral("twelvedata_api_secret_key");

  TwelveDataPriceFetcher(std::shared_ptr<IHttpClientFactory> http,
                         std::shared_ptr<ICredentialStore> secrets,
                         QUrl base_address = TwelveDataFetcher::DefaultBaseAddress());

  // `quote_currency` is not used: every quote names its own currency.
  QCoro::Task<FetchedPrices> FetchAsync(QStringList commodities, QString quote_currency, QDate from,
                                        QDate to, CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IHttpClientFactory> http_;
  std::shared_ptr<ICredentialStore> secrets_;
  QUrl base_address_;
};

}  // namespace quintavel
