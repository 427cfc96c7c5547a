#include "Domain/Services/LotInventory.h"

#include <algorithm>
#include <utility>

namespace quintavel {

LotInventory::LotInventory() : method_(CostBasisMethod::Fifo()) {}

LotInventory::LotInventory(CostBasisMethod method) : method_(std::move(method)) {}

void LotInventory::Buy(Lot lot) {
  auto& lots = lots_[lot.Commodity];
  lots.push_back(std::move(lot));
}

Decimal LotInventory::Quantity(const QString& commodity) const {
  Decimal total;
  const auto found = lots_.constFind(commodity);
  if (found == lots_.constEnd()) return total;
  for (const auto& lot : *found) total += lot.Quantity;
  return total;
}

std::vector<Lot> LotInventory::GetLots(const QString& commodity) const {
  const auto found = lots_.constFind(commodity);
  if (found == lots_.constEnd()) return {};
  return {found->begin(), found->end()};
}

LotInventory::SaleResult LotInventory::Sell(const QString& commodity, Decimal quantity,
                                            const Money& unit_proceeds,
                                            std::vector<LotConsumption>& consumed) {
  const auto reduction = Reduce(commodity, quantity, unit_proceeds.Commodity.Symbol, consumed);
  // Proceeds only for the units a lot covered, so a sale beyond the holdings does not turn the
  // missing cost into gain.
  return SaleResult{reduction.Taken, reduction.Cost,
                    Money(reduction.Taken * unit_proceeds.Amount, unit_proceeds.Commodity),
                    quantity - reduction.Taken};
}

Money LotInventory::Withdraw(const QString& commodity, Decimal quantity) {
  std::vector<LotConsumption> consumed;
  return Reduce(commodity, quantity, Money::DefaultCommodity().Symbol, consumed).Cost;
}

LotInventory::Reduction LotInventory::Reduce(const QString& commodity, Decimal quantity,
                                             const QString& currency,
                                             std::vector<LotConsumption>& consumed) {
  const auto found = lots_.find(commodity);
  // A commodity never bought gets a scratch list, so selling it leaves no empty entry behind.
  Lots none;
  auto& lots = found == lots_.end() ? none : *found;
  if (method_ == CostBasisMethod::AverageCost()) {
    return ReduceAverage(commodity, lots, quantity, currency, consumed);
  }
  return ReduceOrdered(lots, quantity, currency, consumed);
}

LotInventory::Reduction LotInventory::ReduceOrdered(Lots& lots, Decimal quantity,
                                                    const QString& currency,
                                                    std::vector<LotConsumption>& consumed) const {
  Decimal remaining = quantity;
  Decimal taken;
  Decimal cost;
  std::optional<quintavel::Commodity> cost_commodity;
  while (remaining > Decimal::Zero && !lots.empty()) {
    const auto index = NextLotIndex(lots);
    auto& lot = lots[index];
    const Decimal take = std::min(remaining, lot.Quantity);
    cost += take * lot.UnitCost.Amount;
    consumed.push_back(LotConsumption{lot.Acquired, take, lot.UnitCost});
    cost_commodity = lot.UnitCost.Commodity;
    remaining -= take;
    taken += take;
    if (take == lot.Quantity) {
      lots.erase(lots.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      lot.Quantity -= take;
    }
  }
  return Reduction{taken, Money(cost, cost_commodity.value_or(quintavel::Commodity(currency)))};
}

std::size_t LotInventory::NextLotIndex(const Lots& lots) const {
  if (method_ == CostBasisMethod::Lifo()) return lots.size() - 1;
  if (method_ == CostBasisMethod::Hifo()) return HighestCostIndex(lots);
  return 0;
}

std::size_t LotInventory::HighestCostIndex(const Lots& lots) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < lots.size(); ++i) {
    // Strictly greater, so the earliest of equally dear lots goes first.
    if (lots[i].UnitCost.Amount > lots[best].UnitCost.Amount) best = i;
  }
  return best;
}

LotInventory::Reduction LotInventory::ReduceAverage(const QString& commodity, Lots& lots,
                                                    Decimal quantity, const QString& currency,
                                                    std::vector<LotConsumption>& consumed) {
  if (lots.empty()) return Reduction{Decimal::Zero, Money(Decimal::Zero, currency)};
  Decimal total_quantity;
  Decimal total_cost;
  for (const auto& lot : lots) {
    total_quantity += lot.Quantity;
    total_cost += lot.Quantity * lot.UnitCost.Amount;
  }
  const Decimal average =
      total_quantity > Decimal::Zero ? total_cost / total_quantity : Decimal::Zero;
  const quintavel::Commodity cost_commodity = lots.front().UnitCost.Commodity;
  const Decimal take = std::min(quantity, total_quantity);
  const Decimal remainder = total_quantity - take;
  // Every lot merges into one at the average; later buys stay separate until the next sale.
  lots.clear();
  if (remainder > Decimal::Zero) {
    lots.push_back(Lot{commodity, remainder, Money(average, cost_commodity), std::nullopt});
  }
  if (take > Decimal::Zero) {
    consumed.push_back(LotConsumption{std::nullopt, take, Money(average, cost_commodity)});
  }
  return Reduction{take, Money(take * average, cost_commodity)};
}

}  // namespace quintavel
