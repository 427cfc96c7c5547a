#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Error.h"

namespace quintavel {

// The answer of one price fetch.
struct PriceFetchResult {
  // How many price directives were written to the prices file.
  int Added = 0;
  // The commodities still without a rate to the reporting currency today, in ordinal order.
  QStringList StillUnpriced;
  // What went wrong on the way, for the screen to show: the prices could not be stored, or a
  // web service could not be asked while commodities stay unpriced. Empty when all went well.
  std::vector<Error> Errors;

  bool operator==(const PriceFetchResult&) const = default;
  QString ToString() const {
    return QStringLiteral("PriceFetchResult { Added = ") + QString::number(Added) +
           QStringLiteral(", StillUnpriced = [") + StillUnpriced.join(QStringLiteral(", ")) +
           QStringLiteral("] }");
  }
};

// Fetches the rates that the loaded journal lacks and stores them in its prices file.
class IPriceFetchService {
 public:
  virtual ~IPriceFetchService() = default;
  // Never fails; problems are reported in the result.
  virtual QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
