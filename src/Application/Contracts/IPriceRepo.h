#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

// The loaded journal's price directives, and the prices file that new prices are appended to.
class IPriceRepo {
 public:
  virtual ~IPriceRepo() = default;

  // The loaded journal's price directives (of all its files and of the prices file), at once and
  // without reading anything; the list of the current load, never changed afterwards.
  virtual QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() = 0;
  // Appends the directives the prices file does not hold yet; answers how many were written.
  virtual QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price> prices,
                                                   CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
