#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Error.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

// What a web price source answers: the prices it found and, when it found none because something
// went wrong (no connection, a refused request, an answer it cannot read), why.
struct FetchedPrices {
  std::vector<Price> Prices;
  std::optional<Error> Problem;

  bool operator==(const FetchedPrices&) const = default;
};

// A web source of prices. It never fails: whatever goes wrong, it answers no prices (with the
// reason in Problem).
class IPriceFetcher {
 public:
  virtual ~IPriceFetcher() = default;

  // Prices of `commodities` in `quote_currency`: the latest ones when `from` is on or after `to`,
  // else the daily ones from `from` on.
  virtual QCoro::Task<FetchedPrices> FetchAsync(QStringList commodities, QString quote_currency,
                                                QDate from, QDate to,
                                                CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
