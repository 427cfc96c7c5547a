#pragma once

#include <QString>
#include <optional>

#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// What the budget's accounts hold in one commodity: the quantity, its cost and its market worth
// in the reporting currency.
struct CurrencyExposure {
  QString Commodity{};
  // The quantity held, in the commodity itself.
  Money Native{};
  // What the holding cost, in the reporting currency.
  Money Basis{};
  // At the market rate, in the reporting currency; none without a rate.
  std::optional<Money> MarketValue{};
  // MarketValue minus Basis; none without a rate.
  std::optional<Money> GainLoss{};
  bool Unpriced = false;
  // A currency rather than a security.
  bool IsCurrency = false;

  friend bool operator==(const CurrencyExposure&, const CurrencyExposure&) = default;
};

}  // namespace quintavel
