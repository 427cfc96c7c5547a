#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/IPriceFetcher.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

// The pure steps of asking the exchange-rate service Frankfurter: the request addresses and the
// reading of its two kinds of answer.
class FrankfurterFetcher {
 public:
  FrankfurterFetcher() = delete;

  // The root of the public service's version-1 interface.
  static QUrl DefaultBaseAddress();

  // base + "latest?base=" + quote + "&symbols=" + the codes joined by ","; every value
  // percent-encoded, so a code cannot add a parameter of its own.
  static QUrl LatestUrl(const QString& quote_currency, const QStringList& codes,
                        const QUrl& base_address = DefaultBaseAddress());
  // base + from (yyyy-MM-dd) + "..?base=" + quote + "&symbols=" + the codes joined by ",".
  static QUrl SeriesUrl(const QString& quote_currency, const QStringList& codes, const QDate& from,
                        const QUrl& base_address = DefaultBaseAddress());

  // One price per rate, dated with the answer's date, from the base to each code, each rate
  // divided by "amount" (1 when absent). Empty for null or without "base" or "rates". Throws
  // TextFormatError for an answer that does not fit or a malformed or missing date, and
  // DivisionByZeroError for an amount of 0.
  static std::vector<Price> ParseLatest(const QByteArray& json);
  // The same for every date of the answer, grouped by date in document order.
  static std::vector<Price> ParseSeries(const QByteArray& json);
};

// The exchange-rate fetcher: asks Frankfurter for the rates of the commodities against the quote
// currency, in one request for all of them. Never fails; a request that went wrong answers no
// prices and says why.
class FrankfurterPriceFetcher final : public IPriceFetcher {
 public:
  explicit FrankfurterPriceFetcher(std::shared_ptr<IHttpClientFactory> http,
                                   QUrl base_address = FrankfurterFetcher::DefaultBaseAddress());

  QCoro::Task<FetchedPrices> FetchAsync(QStringList commodities, QString quote_currency, QDate from,
                                        QDate to, CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IHttpClientFactory> http_;
  QUrl base_address_;
};

}  // namespace quintavel
