#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "Common/Result.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

// Saves one confirmed price; answers how many prices were written (0 when the prices file holds
// it already) or why nothing could be.
using PriceSaver = std::function<QCoro::Task<Result<int>>(Price price)>;

}  // namespace quintavel
