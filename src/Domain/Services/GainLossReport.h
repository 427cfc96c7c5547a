#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/Lot.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// An immutable list inside the report's records, compared by identity.
template <class T>
using GainLossList = std::shared_ptr<const std::vector<T>>;

// One sale of a commodity and the lots it used up. All amounts are in the reporting currency.
struct RealizedEvent {
  QDate Date{};
  // The units that lots covered: Cost and Proceeds are both for this many.
  Decimal Quantity{};
  Money Cost{};
  Money Proceeds{};
  GainLossList<LotConsumption> From{};
  // Units sold beyond the holdings, with no lot to give them a cost; they add no proceeds.
  Decimal Unmatched{};

  Money Gain() const { return Proceeds - Cost; }

  friend bool operator==(const RealizedEvent&, const RealizedEvent&) = default;
};

// A lot still held at the end of the period.
struct OpenLot {
  std::optional<QDate> Acquired{};
  Decimal Quantity{};
  Money UnitCost{};
  // None when the commodity has no price at the end of the period.
  std::optional<Money> MarketValue{};

  std::optional<Money> GainLoss() const;

  friend bool operator==(const OpenLot&, const OpenLot&) = default;
};

// The holding of a commodity valued at market.
struct PricedValuation {
  Money MarketValue{};
  Money Basis{};

  Money GainLoss() const { return MarketValue - Basis; }

  friend bool operator==(const PricedValuation&, const PricedValuation&) = default;
};

// The holding of a commodity that has no usable price: only its cost is known.
struct UnpricedValuation {
  Money Basis{};

  friend bool operator==(const UnpricedValuation&, const UnpricedValuation&) = default;
};

// How a holding is valued: exactly one of the two cases.
class Valuation {
 public:
  using Case = std::variant<PricedValuation, UnpricedValuation>;

  // The four parts every case can be read as.
  struct Flat {
    bool Unpriced = false;
    Money Basis{};
    std::optional<Money> MarketValue{};
    std::optional<Money> GainLoss{};

    friend bool operator==(const Flat&, const Flat&) = default;
  };

  // An unpriced zero basis, so a valuation fits in containers.
  Valuation() : case_(UnpricedValuation{}) {}
  template <class T>
  requires std::is_constructible_v<Case, T&&> Valuation(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  // The case when this valuation is of kind T, else nullptr.
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  const Case& Value() const noexcept { return case_; }

  static Flat Flatten(const Valuation& valuation);

  friend bool operator==(const Valuation&, const Valuation&) = default;

 private:
  Case case_;
};

// The gains of one commodity: realised in the period, unrealised at its end.
struct CommodityGainLoss {
  QString Commodity{};
  Decimal HeldQuantity{};
  Money Realized{};
  quintavel::Valuation Unrealized{};
  // Whether any counted posting of the commodity carries a cost in braces.
  bool IsCostBased = false;
  GainLossList<OpenLot> OpenLots{};
  GainLossList<RealizedEvent> RealizedEvents{};

  friend bool operator==(const CommodityGainLoss&, const CommodityGainLoss&) = default;
};

struct GainLossReport {
  GainLossList<CommodityGainLoss> Rows{};
  Money TotalRealized{};
  Money TotalUnrealized{};

  friend bool operator==(const GainLossReport&, const GainLossReport&) = default;
};

}  // namespace quintavel
