#include "Domain/Services/GainLossReport.h"

namespace quintavel {

std::optional<Money> OpenLot::GainLoss() const {
  if (!MarketValue) return std::nullopt;
  return *MarketValue - Money(Quantity * UnitCost.Amount, UnitCost.Commodity);
}

Valuation::Flat Valuation::Flatten(const Valuation& valuation) {
  if (const auto* priced = valuation.As<PricedValuation>()) {
    return Flat{false, priced->Basis, priced->MarketValue, priced->GainLoss()};
  }
  // The variant admits no third case.
  return Flat{true, valuation.As<UnpricedValuation>()->Basis, std::nullopt, std::nullopt};
}

}  // namespace quintavel
