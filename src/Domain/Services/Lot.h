#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// Units of one commodity acquired together at one unit cost (in the reporting currency).
struct Lot {
  QString Commodity{};
  // Above 0 while held.
  Decimal Quantity{};
  Money UnitCost{};
  // None for a lot merged from others by average cost.
  std::optional<QDate> Acquired{};

  friend bool operator==(const Lot&, const Lot&) = default;
};

// The part of one lot that a sale used up.
struct LotConsumption {
  std::optional<QDate> Acquired{};
  Decimal Quantity{};
  Money UnitCost{};

  friend bool operator==(const LotConsumption&, const LotConsumption&) = default;
};

}  // namespace quintavel
