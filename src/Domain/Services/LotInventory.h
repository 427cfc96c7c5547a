#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/Lot.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// The open lots of every commodity, oldest acquisition first, and the method that decides which
// lots a sale draws from.
class LotInventory {
 public:
  // What one sale took out of the inventory. Proceeds and Cost cover the same units, Quantity;
  // units sold beyond what was held are counted in Unmatched and carry neither.
  struct SaleResult {
    Decimal Quantity{};
    Money Cost{};
    Money Proceeds{};
    Decimal Unmatched{};

    friend bool operator==(const SaleResult&, const SaleResult&) = default;
  };

  // FIFO.
  LotInventory();
  explicit LotInventory(CostBasisMethod method);

  const CostBasisMethod& Method() const noexcept { return method_; }

  // Adds the lot at the end of its commodity's list.
  void Buy(Lot lot);
  // The sum of the commodity's open lots (0 when none).
  Decimal Quantity(const QString& commodity) const;
  // The commodity's open lots in order (empty when none).
  std::vector<Lot> GetLots(const QString& commodity) const;

  // Takes `quantity` units out of the commodity's lots by the method, appending what it used to
  // `consumed`, and prices them at `unit_proceeds` each. Asking for more than is held takes what
  // is there.
  SaleResult Sell(const QString& commodity, Decimal quantity, const Money& unit_proceeds,
                  std::vector<LotConsumption>& consumed);
  // The same reduction without a sale: units that leave with nothing in return. Answers the cost
  // of what was removed.
  Money Withdraw(const QString& commodity, Decimal quantity);

 private:
  // A deque: the first-in lot leaves from the front without moving every later one.
  using Lots = std::deque<Lot>;
  struct Reduction {
    Decimal Taken{};
    Money Cost{};
  };

  Reduction Reduce(const QString& commodity, Decimal quantity, const QString& currency,
                   std::vector<LotConsumption>& consumed);
  Reduction ReduceOrdered(Lots& lots, Decimal quantity, const QString& currency,
                          std::vector<LotConsumption>& consumed) const;
  std::size_t NextLotIndex(const Lots& lots) const;
  static std::size_t HighestCostIndex(const Lots& lots);
  static Reduction ReduceAverage(const QString& commodity, Lots& lots, Decimal quantity,
                                 const QString& currency, std::vector<LotConsumption>& consumed);

  CostBasisMethod method_;
  QHash<QString, Lots> lots_;
};

}  // namespace quintavel
