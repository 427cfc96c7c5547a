#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Domain/Services/GainsTestSupport.h"
#include "Domain/Services/LotInventory.h"

namespace quintavel {
namespace {

using gains_testing::D;
using gains_testing::Day;
using gains_testing::M;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Lot Bought(const char* quantity, const char* unit_cost, const QDate& day) {
  return Lot{QStringLiteral("AAPL"), D(quantity), M(unit_cost, "USD"), day};
}

TEST(LotInventoryTest, StartsWithFifoAndKeepsLotsPerCommodityInBuyingOrder) {
  LotInventory inventory;
  EXPECT_EQ(inventory.Method(), CostBasisMethod::Fifo());
  EXPECT_EQ(inventory.Quantity("AAPL"), Decimal::Zero);
  EXPECT_THAT(inventory.GetLots("AAPL"), IsEmpty());

  inventory.Buy(Bought("10", "100", Day(1, 1)));
  inventory.Buy(Lot{QStringLiteral("EUR"), D("50"), M("1.1", "USD"), Day(1, 2)});
  inventory.Buy(Bought("2.5", "120", Day(1, 3)));

  EXPECT_EQ(inventory.Quantity("AAPL"), D("12.5"));
  EXPECT_THAT(inventory.GetLots("AAPL"),
              ElementsAre(Bought("10", "100", Day(1, 1)), Bought("2.5", "120", Day(1, 3))));
  EXPECT_EQ(inventory.Quantity("EUR"), D("50"));
  EXPECT_EQ(inventory.Quantity("aapl"), Decimal::Zero);  // commodities are case-sensitive
}

TEST(LotInventoryTest, OrderedMethodsTakeLotsInTheirOwnOrderAndLeaveAPartLotInPlace) {
  struct Case {
    CostBasisMethod method;
    Decimal cost;
    std::vector<LotConsumption> consumed;
    std::vector<Lot> left;
  };
  const Case cases[] = {
      {CostBasisMethod::Fifo(),
       D("1600"),
       {{Day(1, 1), D("10"), M("100", "USD")}, {Day(2, 1), D("5"), M("120", "USD")}},
       {Bought("5", "120", Day(2, 1)), Bought("10", "110", Day(3, 1))}},
      {CostBasisMethod::Lifo(),
       D("1700"),
       {{Day(3, 1), D("10"), M("110", "USD")}, {Day(2, 1), D("5"), M("120", "USD")}},
       {Bought("10", "100", Day(1, 1)), Bought("5", "120", Day(2, 1))}},
      {CostBasisMethod::Hifo(),
       D("1750"),
       {{Day(2, 1), D("10"), M("120", "USD")}, {Day(3, 1), D("5"), M("110", "USD")}},
       {Bought("10", "100", Day(1, 1)), Bought("5", "110", Day(3, 1))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method.Name().toStdString());
    LotInventory inventory(c.method);
    inventory.Buy(Bought("10", "100", Day(1, 1)));
    inventory.Buy(Bought("10", "120", Day(2, 1)));
    inventory.Buy(Bought("10", "110", Day(3, 1)));

    std::vector<LotConsumption> consumed;
    const auto sale = inventory.Sell("AAPL", D("15"), M("130", "USD"), consumed);

    EXPECT_EQ(sale, (LotInventory::SaleResult{D("15"), Money(c.cost, "USD"), M("1950", "USD"),
                                              Decimal::Zero}));
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(inventory.GetLots("AAPL"), c.left);
  }
}

TEST(LotInventoryTest, HifoTakesTheEarlierOfTwoEquallyDearLots) {
  LotInventory inventory(CostBasisMethod::Hifo());
  inventory.Buy(Bought("5", "90", Day(1, 1)));
  inventory.Buy(Bought("5", "120", Day(2, 1)));
  inventory.Buy(Bought("5", "120", Day(3, 1)));

  std::vector<LotConsumption> consumed;
  inventory.Sell("AAPL", D("7"), M("100", "USD"), consumed);

  EXPECT_THAT(consumed, ElementsAre(LotConsumption{Day(2, 1), D("5"), M("120", "USD")},
                                    LotConsumption{Day(3, 1), D("2"), M("120", "USD")}));
  EXPECT_THAT(inventory.GetLots("AAPL"),
              ElementsAre(Bought("5", "90", Day(1, 1)), Bought("3", "120", Day(3, 1))));
}

TEST(LotInventoryTest, AverageCostMergesOnSaleAndKeepsLaterBuysApartUntilTheNext) {
  LotInventory inventory(CostBasisMethod::AverageCost());
  inventory.Buy(Bought("10", "100", Day(1, 1)));
  inventory.Buy(Bought("20", "130", Day(2, 1)));

  std::vector<LotConsumption> consumed;
  const auto sale = inventory.Sell("AAPL", D("6"), M("150", "USD"), consumed);

  // (1000 + 2600) / 30 = 120 a unit.
  EXPECT_EQ(sale,
            (LotInventory::SaleResult{D("6"), M("720", "USD"), M("900", "USD"), Decimal::Zero}));
  EXPECT_THAT(consumed, ElementsAre(LotConsumption{std::nullopt, D("6"), M("120", "USD")}));
  const Lot merged{QStringLiteral("AAPL"), D("24"), M("120", "USD"), std::nullopt};
  EXPECT_THAT(inventory.GetLots("AAPL"), ElementsAre(merged));

  inventory.Buy(Bought("6", "100", Day(3, 1)));
  EXPECT_THAT(inventory.GetLots("AAPL"), ElementsAre(merged, Bought("6", "100", Day(3, 1))));

  consumed.clear();
  // (2880 + 600) / 30 = 116.
  EXPECT_EQ(inventory.Sell("AAPL", D("30"), M("100", "USD"), consumed).Cost, M("3480", "USD"));
  EXPECT_THAT(consumed, ElementsAre(LotConsumption{std::nullopt, D("30"), M("116", "USD")}));
  EXPECT_THAT(inventory.GetLots("AAPL"), IsEmpty());
}

TEST(LotInventoryTest, AverageCostKeepsFullPrecision) {
  LotInventory inventory(CostBasisMethod::AverageCost());
  inventory.Buy(Bought("1", "1", Day(1, 1)));
  inventory.Buy(Bought("2", "2", Day(1, 2)));
  std::vector<LotConsumption> consumed;
  inventory.Sell("AAPL", D("1"), M("3", "USD"), consumed);

  ASSERT_EQ(inventory.GetLots("AAPL").size(), 1u);
  EXPECT_EQ(inventory.GetLots("AAPL")[0].UnitCost.Amount, D("5") / D("3"));
  EXPECT_NE(inventory.GetLots("AAPL")[0].UnitCost.Amount, D("1.67"));
}

// Selling more than is held must not count proceeds for units no lot paid for: that would turn
// their whole price into gain.
TEST(LotInventoryTest, SellingMoreThanHeldPricesOnlyTheHeldUnitsAndReportsTheRest) {
  for (const auto& method : CostBasisMethod::All()) {
    SCOPED_TRACE(method.Name().toStdString());
    LotInventory inventory(method);
    inventory.Buy(Bought("4", "100", Day(1, 1)));
    inventory.Buy(Bought("6", "100", Day(2, 1)));

    std::vector<LotConsumption> consumed;
    const auto sale = inventory.Sell("AAPL", D("15"), M("130", "USD"), consumed);

    EXPECT_EQ(sale,
              (LotInventory::SaleResult{D("10"), M("1000", "USD"), M("1300", "USD"), D("5")}));
    Decimal consumed_quantity;
    for (const auto& part : consumed) consumed_quantity += part.Quantity;
    EXPECT_EQ(consumed_quantity, D("10"));
    EXPECT_EQ(inventory.Quantity("AAPL"), Decimal::Zero);
    EXPECT_THAT(inventory.GetLots("AAPL"), IsEmpty());
  }
}

TEST(LotInventoryTest, SellingWhatWasNeverBoughtTakesNothing) {
  for (const auto& method : CostBasisMethod::All()) {
    SCOPED_TRACE(method.Name().toStdString());
    LotInventory inventory(method);
    std::vector<LotConsumption> consumed;
    const auto sale = inventory.Sell("BTC", D("2"), M("30000", "EUR"), consumed);

    EXPECT_EQ(sale,
              (LotInventory::SaleResult{Decimal::Zero, M("0", "EUR"), M("0", "EUR"), D("2")}));
    EXPECT_THAT(consumed, IsEmpty());
    EXPECT_THAT(inventory.GetLots("BTC"), IsEmpty());
  }
}

TEST(LotInventoryTest, WithdrawShrinksTheLotsByTheMethodAndAnswersTheirCost) {
  LotInventory fifo(CostBasisMethod::Fifo());
  fifo.Buy(Bought("10", "100", Day(1, 1)));
  fifo.Buy(Bought("10", "120", Day(2, 1)));
  EXPECT_EQ(fifo.Withdraw("AAPL", D("12")), M("1240", "USD"));
  EXPECT_THAT(fifo.GetLots("AAPL"), ElementsAre(Bought("8", "120", Day(2, 1))));
  EXPECT_EQ(fifo.Withdraw("AAPL", D("100")), M("960", "USD"));
  EXPECT_THAT(fifo.GetLots("AAPL"), IsEmpty());

  LotInventory average(CostBasisMethod::AverageCost());
  average.Buy(Bought("10", "100", Day(1, 1)));
  average.Buy(Bought("10", "120", Day(2, 1)));
  EXPECT_EQ(average.Withdraw("AAPL", D("5")), M("550", "USD"));
  EXPECT_THAT(average.GetLots("AAPL"),
              ElementsAre(Lot{QStringLiteral("AAPL"), D("15"), M("110", "USD"), std::nullopt}));
}

}  // namespace
}  // namespace quintavel
