#pragma once

#include <QString>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel {

// One commodity of an amount being valued: its own quantity and, when a rate was found, the
// quantity in the asked currency.
struct ValuationLine {
  QString Commodity{};
  Decimal Native{};
  std::optional<Decimal> Converted{};

  friend bool operator==(const ValuationLine&, const ValuationLine&) = default;
};

}  // namespace quintavel
