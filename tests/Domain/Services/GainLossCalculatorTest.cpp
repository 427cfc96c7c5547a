#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/Services/GainsTestSupport.h"

namespace quintavel {
namespace {

using gains_testing::D;
using gains_testing::Day;
using gains_testing::FakeRates;
using gains_testing::M;
using gains_testing::P;
using gains_testing::R;
using gains_testing::WithCost;
using gains_testing::WithPrice;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QDate kStart = QDate(2000, 1, 1);
const QDate kEnd = Day(12, 31);

bool AssetsOnly(const AccountPath& path) { return path.InferType() == AccountType::Asset(); }

// Buys `quantity` AAPL at a unit cost in braces, paid in dollars.
Record Buy(const QDate& day, const char* quantity, const char* unit_cost, const char* paid) {
  return R(day, {WithCost(P("Assets:Broker", quantity, "AAPL"), unit_cost, "USD"),
                 P("Assets:Cash", paid, "USD")});
}

// Sells `quantity` (negative) AAPL for a total price.
Record Sell(const QDate& day, const char* quantity, const char* total, const char* received) {
  return R(day, {WithPrice(P("Assets:Broker", quantity, "AAPL"), total, "USD", true),
                 P("Assets:Cash", received, "USD")});
}

const CommodityGainLoss& OnlyRow(const GainLossReport& report) {
  EXPECT_EQ(report.Rows->size(), 1u);
  return report.Rows->front();
}

TEST(GainLossCalculatorTest, TheFourMethodsMatchTheSameSaleAgainstDifferentLots) {
  const std::vector<Record> records = {
      Buy(Day(1, 1), "10", "100", "-1000"),
      Buy(Day(2, 1), "10", "120", "-1200"),
      Buy(Day(3, 1), "10", "110", "-1100"),
      Sell(Day(4, 1), "-15", "1950", "1950"),
  };
  FakeRates market;
  market.Add("AAPL", "USD", "140");

  struct Case {
    CostBasisMethod method;
    const char* cost;
    const char* gain;
    std::vector<OpenLot> open;
    const char* unrealized;
  };
  auto open = [](std::optional<QDate> acquired, const char* quantity, const char* unit_cost) {
    return OpenLot{acquired, D(quantity), M(unit_cost, "USD"),
                   Money(D(quantity) * D("140"), "USD")};
  };
  const Case cases[] = {
      {CostBasisMethod::Fifo(),
       "1600",
       "350",
       {open(Day(2, 1), "5", "120"), open(Day(3, 1), "10", "110")},
       "400"},
      {CostBasisMethod::Lifo(),
       "1700",
       "250",
       {open(Day(1, 1), "10", "100"), open(Day(2, 1), "5", "120")},
       "500"},
      {CostBasisMethod::Hifo(),
       "1750",
       "200",
       {open(Day(1, 1), "10", "100"), open(Day(3, 1), "5", "110")},
       "550"},
      {CostBasisMethod::AverageCost(), "1650", "300", {open(std::nullopt, "15", "110")}, "450"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method.Name().toStdString());
    const auto report =
        GainLossCalculator::Calculate(records, "USD", market, c.method, kStart, kEnd, AssetsOnly);

    const auto& row = OnlyRow(report);
    EXPECT_EQ(row.Commodity, "AAPL");
    EXPECT_TRUE(row.IsCostBased);
    EXPECT_EQ(row.HeldQuantity, D("15"));
    ASSERT_EQ(row.RealizedEvents->size(), 1u);
    const auto& sale = row.RealizedEvents->front();
    EXPECT_EQ(sale.Date, Day(4, 1));
    EXPECT_EQ(sale.Quantity, D("15"));
    EXPECT_EQ(sale.Unmatched, Decimal::Zero);
    EXPECT_EQ(sale.Proceeds, M("1950", "USD"));
    EXPECT_EQ(sale.Cost, M(c.cost, "USD"));
    EXPECT_EQ(sale.Gain(), M(c.gain, "USD"));
    EXPECT_EQ(row.Realized, M(c.gain, "USD"));
    EXPECT_EQ(*row.OpenLots, c.open);
    const auto basis = Money(D("3300") - D(c.cost), "USD");
    EXPECT_EQ(row.Unrealized, Valuation(PricedValuation{M("2100", "USD"), basis}));
    EXPECT_EQ(report.TotalRealized, M(c.gain, "USD"));
    EXPECT_EQ(report.TotalUnrealized, M(c.unrealized, "USD"));
  }
}

TEST(GainLossCalculatorTest, SellingMoreThanHeldGainsOnlyOnTheHeldUnits) {
  const std::vector<Record> records = {
      Buy(Day(1, 1), "10", "100", "-1000"),
      Sell(Day(2, 1), "-15", "1950", "1950"),
  };
  for (const auto& method : CostBasisMethod::All()) {
    SCOPED_TRACE(method.Name().toStdString());
    const auto report = GainLossCalculator::Calculate(records, "USD", FakeRates(), method, kStart,
                                                      kEnd, AssetsOnly);

    const auto& row = OnlyRow(report);
    ASSERT_EQ(row.RealizedEvents->size(), 1u);
    const auto& sale = row.RealizedEvents->front();
    EXPECT_EQ(sale.Quantity, D("10"));
    EXPECT_EQ(sale.Unmatched, D("5"));
    EXPECT_EQ(sale.Cost, M("1000", "USD"));
    EXPECT_EQ(sale.Proceeds, M("1300", "USD"));
    EXPECT_EQ(report.TotalRealized, M("300", "USD"));
    EXPECT_EQ(row.HeldQuantity, Decimal::Zero);
  }
}

TEST(GainLossCalculatorTest, APurchaseAtAUnitPriceMakesALotAndNoRowForTheReportingCurrency) {
  const std::vector<Record> records = {
      R(Day(1, 5), {WithPrice(P("Assets:Broker", "10", "AAPL"), "150", "USD"),
                    P("Assets:Cash", "-1500", "$")}),
  };
  FakeRates market;
  market.Add("AAPL", "USD", "170");

  const auto report = GainLossCalculator::Calculate(records, "USD", market, CostBasisMethod::Fifo(),
                                                    kStart, kEnd, AssetsOnly);

  const auto& row = OnlyRow(report);
  EXPECT_EQ(row.Commodity, "AAPL");
  EXPECT_FALSE(row.IsCostBased);
  EXPECT_THAT(*row.OpenLots,
              ElementsAre(OpenLot{Day(1, 5), D("10"), M("150", "USD"), M("1700", "USD")}));
  EXPECT_EQ(row.OpenLots->front().GainLoss(), M("200", "USD"));
  // The dollars spent had no lot: spending them is no gain.
  EXPECT_EQ(report.TotalRealized, M("0", "USD"));
  EXPECT_EQ(report.TotalUnrealized, M("200", "USD"));
}

TEST(GainLossCalculatorTest, UnitsLeavingWithNothingInReturnAreWithdrawnWithoutAGain) {
  const auto move_out =
      R(Day(2, 1), {P("Assets:Broker", "-5", "AAPL"), P("Expenses:Gifts", "5", "AAPL")});
  const auto transfer =
      R(Day(2, 1), {P("Assets:Broker", "-5", "AAPL"), P("Assets:Other Broker", "5", "AAPL")});
  const auto buy = Buy(Day(1, 1), "10", "100", "-1000");

  const auto gift = GainLossCalculator::Calculate(
      {buy, move_out}, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, AssetsOnly);
  EXPECT_EQ(OnlyRow(gift).HeldQuantity, D("5"));
  EXPECT_THAT(*OnlyRow(gift).RealizedEvents, IsEmpty());
  EXPECT_EQ(gift.TotalRealized, M("0", "USD"));

  const auto within = GainLossCalculator::Calculate(
      {buy, transfer}, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, AssetsOnly);
  EXPECT_EQ(OnlyRow(within).HeldQuantity, D("10"));
  EXPECT_THAT(*OnlyRow(within).OpenLots,
              ElementsAre(OpenLot{Day(1, 1), D("10"), M("100", "USD"), std::nullopt}));

  const auto broker_only = [](const AccountPath& path) {
    return path.ToString().startsWith("Assets:Broker");
  };
  const auto half = GainLossCalculator::Calculate(
      {buy, transfer}, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, broker_only);
  EXPECT_EQ(OnlyRow(half).HeldQuantity, D("5"));
  EXPECT_THAT(*OnlyRow(half).RealizedEvents, IsEmpty());
}

TEST(GainLossCalculatorTest, OnlyTheSalesOfThePeriodCountButEarlierOnesShapeTheLots) {
  const std::vector<Record> records = {
      Sell(Day(8, 1), "-2", "400", "400"),  // after the period: ignored
      Buy(Day(1, 1), "10", "100", "-1000"),
      Sell(Day(2, 1), "-4", "600", "600"),  // before the period: lots only
      Sell(Day(6, 30), "-3", "540", "540"),
  };
  const auto report = GainLossCalculator::Calculate(
      records, "USD", FakeRates(), CostBasisMethod::Fifo(), Day(3, 1), Day(6, 30), AssetsOnly);

  const auto& row = OnlyRow(report);
  ASSERT_EQ(row.RealizedEvents->size(), 1u);
  EXPECT_EQ(row.RealizedEvents->front().Date, Day(6, 30));
  EXPECT_EQ(row.Realized, M("240", "USD"));
  EXPECT_EQ(row.HeldQuantity, D("3"));
  EXPECT_EQ(report.TotalRealized, M("240", "USD"));
}

TEST(GainLossCalculatorTest, RecordsOfOneDayKeepTheCallersOrder) {
  const auto buy = Buy(Day(1, 1), "10", "100", "-1000");
  const auto sell = Sell(Day(1, 1), "-10", "1100", "1100");

  const auto buy_first = GainLossCalculator::Calculate(
      {buy, sell}, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, AssetsOnly);
  EXPECT_EQ(buy_first.TotalRealized, M("100", "USD"));
  EXPECT_EQ(OnlyRow(buy_first).HeldQuantity, Decimal::Zero);

  const auto sell_first = GainLossCalculator::Calculate(
      {sell, buy}, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, AssetsOnly);
  EXPECT_EQ(sell_first.TotalRealized, M("0", "USD"));
  EXPECT_EQ(OnlyRow(sell_first).RealizedEvents->front().Unmatched, D("10"));
  EXPECT_EQ(OnlyRow(sell_first).HeldQuantity, D("10"));
}

TEST(GainLossCalculatorTest, ACommodityBoughtWithoutAnyRateStaysUnpriced) {
  const std::vector<Record> records = {
      R(Day(1, 1), {P("Assets:Wallet", "2", "XYZ"), P("Equity:Opening", "-2", "XYZ")}),
      Buy(Day(1, 2), "10", "100", "-1000"),
  };
  FakeRates market;
  market.Add("XYZ", "USD", "50", Day(6, 1));
  market.Add("AAPL", "USD", "110");

  const auto report = GainLossCalculator::Calculate(records, "USD", market, CostBasisMethod::Fifo(),
                                                    kStart, kEnd, AssetsOnly);

  ASSERT_EQ(report.Rows->size(), 2u);
  const auto& xyz = report.Rows->at(0);
  EXPECT_EQ(xyz.Commodity, "XYZ");
  EXPECT_EQ(xyz.Unrealized, Valuation(UnpricedValuation{M("0", "USD")}));
  EXPECT_THAT(*xyz.OpenLots, ElementsAre(OpenLot{Day(1, 1), D("2"), M("0", "USD"), std::nullopt}));
  EXPECT_EQ(xyz.OpenLots->front().GainLoss(), std::nullopt);
  EXPECT_EQ(report.Rows->at(1).Commodity, "AAPL");
  // Only AAPL's gain: XYZ's would be its whole market value.
  EXPECT_EQ(report.TotalUnrealized, M("100", "USD"));
}

TEST(GainLossCalculatorTest, ACommodityWithoutMarketRateAtTheEndIsUnpricedAtItsBasis) {
  const std::vector<Record> records = {Buy(Day(1, 1), "10", "100", "-1000")};
  FakeRates market;
  market.Add("AAPL", "USD", "150", Day(12, 31));  // only after the period

  const auto report = GainLossCalculator::Calculate(records, "USD", market, CostBasisMethod::Fifo(),
                                                    kStart, Day(6, 30), AssetsOnly);

  EXPECT_EQ(OnlyRow(report).Unrealized, Valuation(UnpricedValuation{M("1000", "USD")}));
  EXPECT_EQ(report.TotalUnrealized, M("0", "USD"));
}

TEST(GainLossCalculatorTest, WithoutBracesCostsACommodityIsAveragedWhateverTheMethod) {
  const std::vector<Record> records = {
      R(Day(1, 1), {WithPrice(P("Assets:Broker", "10", "AAPL"), "100", "USD"),
                    P("Assets:Cash", "-1000", "USD")}),
      R(Day(2, 1), {WithPrice(P("Assets:Broker", "10", "AAPL"), "120", "USD"),
                    P("Assets:Cash", "-1200", "USD")}),
      R(Day(3, 1), {WithPrice(P("Assets:Broker", "-5", "AAPL"), "130", "USD"),
                    P("Assets:Cash", "650", "USD")}),
  };
  const auto report = GainLossCalculator::Calculate(
      records, "USD", FakeRates(), CostBasisMethod::Lifo(), kStart, kEnd, AssetsOnly);

  const auto& row = OnlyRow(report);
  EXPECT_FALSE(row.IsCostBased);
  EXPECT_EQ(row.RealizedEvents->front().Cost, M("550", "USD"));
  EXPECT_EQ(row.RealizedEvents->front().Proceeds, M("650", "USD"));
  EXPECT_THAT(*row.OpenLots,
              ElementsAre(OpenLot{std::nullopt, D("15"), M("110", "USD"), std::nullopt}));
}

TEST(GainLossCalculatorTest, VirtualPostingsAndPostingsWithoutAmountDoNotCount) {
  Posting inferred = P("Assets:Cash", "0", "USD");
  inferred.Amount.reset();
  const std::vector<Record> records = {
      R(Day(1, 1), {WithCost(P("[Assets:Broker]", "10", "AAPL"), "100", "USD"),
                    P("[Assets:Cash]", "-1000", "USD")}),
      R(Day(1, 2), {WithCost(P("Assets:Broker", "1", "AAPL"), "90", "USD"), inferred}),
  };
  const auto report = GainLossCalculator::Calculate(
      records, "USD", FakeRates(), CostBasisMethod::Fifo(), kStart, kEnd, AssetsOnly);

  EXPECT_EQ(OnlyRow(report).HeldQuantity, D("1"));
  EXPECT_EQ(GainLossCalculator::FindCostBasedCommodities(records, AssetsOnly),
            QSet<QString>{"AAPL"});
  EXPECT_THAT(GainLossCalculator::FindCostBasedCommodities({records[0]}, AssetsOnly), IsEmpty());
}

TEST(GainLossCalculatorTest, ForeignCashIsALotValuedInTheReportingCurrency) {
  // Buy 1,000 EUR at 1.10, sell 400 of them at 1.20: a gain of 40 in dollars.
  const std::vector<Record> records = {
      R(Day(1, 1), {WithPrice(P("Assets:Euro", "1000", "EUR"), "1.10", "USD"),
                    P("Assets:Cash", "-1100", "USD")}),
      R(Day(2, 1),
        {WithPrice(P("Assets:Euro", "-400", "EUR"), "1.20", "$"), P("Assets:Cash", "480", "$")}),
  };
  FakeRates market;
  market.Add("EUR", "$", "1.25");

  const auto report = GainLossCalculator::Calculate(records, "$", market, CostBasisMethod::Fifo(),
                                                    kStart, kEnd, AssetsOnly);

  const auto& row = OnlyRow(report);
  EXPECT_EQ(row.Commodity, "EUR");
  ASSERT_EQ(row.RealizedEvents->size(), 1u);
  EXPECT_EQ(row.RealizedEvents->front().Cost, M("440", "$"));
  EXPECT_EQ(row.RealizedEvents->front().Proceeds, M("480", "$"));
  EXPECT_EQ(report.TotalRealized, M("40", "$"));
  EXPECT_EQ(row.Unrealized, Valuation(PricedValuation{M("750", "$"), M("660", "$")}));
  EXPECT_EQ(report.TotalUnrealized, M("90", "$"));
}

TEST(GainLossCalculatorTest, AcquisitionUnitCostComesFromTheBracesOrTheCommoditysRate) {
  FakeRates rates;
  rates.Add("EUR", "USD", "1.1");
  rates.Add("AAPL", "USD", "150");
  const QDate day = Day(1, 1);
  const auto cost = [&](const Posting& posting) {
    return GainLossCalculator::CalculateAcquisitionUnitCost(posting, "USD", rates, day);
  };

  EXPECT_EQ(cost(WithCost(P("Assets:B", "10", "AAPL"), "100", "$")), M("100", "USD"));
  EXPECT_EQ(cost(WithCost(P("Assets:B", "10", "AAPL"), "1000", "EUR", true)), M("110", "USD"));
  EXPECT_EQ(cost(WithCost(P("Assets:B", "10", "AAPL"), "90", "GBP")), std::nullopt);
  EXPECT_EQ(cost(P("Assets:B", "10", "AAPL")), M("150", "USD"));
  EXPECT_EQ(cost(P("Assets:B", "10", "usd")), M("1", "USD"));
  EXPECT_EQ(cost(P("Assets:B", "10", "XYZ")), std::nullopt);
}

TEST(GainLossCalculatorTest, ReportingRateIsOneForTheSameCurrencyElseTheSources) {
  FakeRates rates;
  rates.Add("EUR", "USD", "1.1");
  EXPECT_EQ(GainLossCalculator::ResolveReportingRate("$", "usd", rates, Day(1, 1)), D("1"));
  EXPECT_EQ(GainLossCalculator::ResolveReportingRate("EUR", "USD", rates, Day(1, 1)), D("1.1"));
  EXPECT_EQ(GainLossCalculator::ResolveReportingRate("USD", "EUR", rates, Day(1, 1)), std::nullopt);
}

TEST(GainLossCalculatorTest, DisposalProceedsUseTheWrittenPricesElseTheRateOfTheDay) {
  FakeRates rates;
  rates.Add("EUR", "USD", "1.1");
  rates.Add("AAPL", "USD", "140");
  const QDate day = Day(1, 1);
  const auto proceeds = [&](const char* quantity, std::vector<Posting> postings) {
    return GainLossCalculator::CalculateDisposalProceeds("AAPL", D(quantity), postings, "USD",
                                                         rates, day);
  };
  const Posting cash = P("Assets:Cash", "1", "USD");

  EXPECT_EQ(proceeds("10", {WithPrice(P("A:B", "-10", "AAPL"), "1480", "USD", true), cash}),
            D("1480"));
  EXPECT_EQ(proceeds("10", {WithPrice(P("A:B", "-10", "AAPL"), "150", "$"), cash}), D("1500"));
  EXPECT_EQ(proceeds("10", {WithPrice(P("A:B", "-10", "AAPL"), "100", "EUR"), cash}), D("1100"));
  EXPECT_EQ(proceeds("10", {WithPrice(P("A:B", "-10", "AAPL"), "100", "GBP"), cash}), D("0"));
  // Every priced selling leg counts; a priced buying leg does not.
  EXPECT_EQ(proceeds("10", {WithPrice(P("A:B", "-4", "AAPL"), "150", "USD"),
                            WithPrice(P("A:C", "-6", "AAPL"), "1000", "USD", true),
                            WithPrice(P("A:D", "2", "AAPL"), "999", "USD")}),
            D("1600"));
  EXPECT_EQ(proceeds("10", {P("A:B", "-10", "AAPL"), cash}), D("1400"));
  EXPECT_EQ(GainLossCalculator::CalculateDisposalProceeds("XYZ", D("3"), {}, "USD", rates, day),
            D("0"));
  EXPECT_EQ(GainLossCalculator::CalculateDisposalProceeds("$", D("3"), {}, "USD", rates, day),
            D("3"));
}

TEST(GainLossCalculatorTest, FlattenReadsBothValuations) {
  EXPECT_EQ(Valuation::Flatten(PricedValuation{M("150", "USD"), M("100", "USD")}),
            (Valuation::Flat{false, M("100", "USD"), M("150", "USD"), M("50", "USD")}));
  EXPECT_EQ(Valuation::Flatten(UnpricedValuation{M("100", "USD")}),
            (Valuation::Flat{true, M("100", "USD"), std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace quintavel
