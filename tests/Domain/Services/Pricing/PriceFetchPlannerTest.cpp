#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PriceFetchPlanner.h"
#include "Domain/Services/Pricing/PriceFetchSchedule.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace price_fetch_planner_test {

using namespace pricing_testing;

Record Spend(const char* date, const char* amount, const char* commodity) {
  return Rec(date, {Post("Expenses:Food", amount, commodity), Bare("Assets:Cash")});
}

TEST(PriceFetchPlannerTest, ReportingCurrencyAndItsSymbolNeedNothing) {
  const std::vector<Record> records = {Spend("2024-01-05", "10", "USD"),
                                       Spend("2024-02-05", "12", "$"),
                                       Spend("2024-03-05", "3", "usd")};

  EXPECT_TRUE(
      PriceFetchPlanner::Plan(records, "USD", HistoricalRates(), Day("2024-05-10")).empty());
  EXPECT_TRUE(
      PriceFetchPlanner::FindMissingLatest(records, "USD", HistoricalRates(), Day("2024-05-10"))
          .isEmpty());
}

TEST(PriceFetchPlannerTest, NeedsCarryTheEarliestUseAndComeOutInOrdinalOrder) {
  const std::vector<Record> records = {
      Spend("2024-03-01", "1", "VTI"), Spend("2024-02-01", "1", "eur"),
      Spend("2024-04-01", "1", "EUR"), Spend("2024-01-20", "1", "AAPL"),
      Spend("2024-01-10", "1", "GBP"), Spend("2024-02-15", "1", "VTI"),
      Spend("2024-02-15", "1", "EUR"),
  };

  const std::vector<PriceNeed> needs =
      PriceFetchPlanner::Plan(records, "CHF", HistoricalRates(), Day("2024-05-10"));

  const std::vector<PriceNeed> expected = {
      {"AAPL", Day("2024-01-20")}, {"EUR", Day("2024-02-15")}, {"GBP", Day("2024-01-10")},
      {"VTI", Day("2024-02-15")},  {"eur", Day("2024-02-01")},
  };
  EXPECT_EQ(needs, expected);
  EXPECT_EQ(
      PriceFetchPlanner::FindMissingLatest(records, "CHF", HistoricalRates(), Day("2024-05-10")),
      (QStringList{"AAPL", "EUR", "GBP", "VTI", "eur"}));
}

TEST(PriceFetchPlannerTest, EitherCaseIsDroppedWhenItDenotesTheReportingCurrency) {
  const std::vector<Record> records = {Spend("2024-02-01", "1", "eur"),
                                       Spend("2024-02-01", "1", "EUR")};
  EXPECT_TRUE(
      PriceFetchPlanner::Plan(records, "EUR", HistoricalRates(), Day("2024-05-10")).empty());
  EXPECT_TRUE(PriceFetchPlanner::Plan(records, "€", HistoricalRates(), Day("2024-05-10")).empty());
}

TEST(PriceFetchPlannerTest, CoverageIsTestedAtEachMonthsLastDay) {
  struct Case {
    const char* directive;
    bool gap;
  };
  for (const Case& c : {Case{"2024-02-10", true}, Case{"2024-01-31", false}}) {
    const HistoricalRates rates({P(c.directive, "EUR", "USD", "1.10")});
    EXPECT_EQ(PriceFetchPlanner::HasCoverageGap("EUR", "USD", rates, Day("2024-01-15"),
                                                Day("2024-06-20")),
              c.gap)
        << c.directive;
  }
}

TEST(PriceFetchPlannerTest, MonthOfTodayIsTestedAtToday) {
  // First used on the 20th while today is the 10th: tested once, at today.
  const HistoricalRates rates({P("2024-05-10", "EUR", "USD", "1.10")});
  EXPECT_FALSE(
      PriceFetchPlanner::HasCoverageGap("EUR", "USD", rates, Day("2024-05-20"), Day("2024-05-10")));
  EXPECT_TRUE(PriceFetchPlanner::HasCoverageGap("EUR", "USD", HistoricalRates(), Day("2024-05-20"),
                                                Day("2024-05-10")));
  // First used in a later month than today's: nothing tested, no need.
  EXPECT_TRUE(PriceFetchPlanner::Plan({Spend("2024-06-02", "1", "EUR")}, "USD", HistoricalRates(),
                                      Day("2024-05-10"))
                  .empty());
}

TEST(PriceFetchPlannerTest, RateThroughAChainCounts) {
  const HistoricalRates rates(
      {P("2024-01-01", "VTI", "EUR", "200"), P("2024-01-01", "USD", "EUR", "0.9")});
  const std::vector<Record> records = {Spend("2024-01-05", "1", "VTI")};

  EXPECT_TRUE(PriceFetchPlanner::Plan(records, "USD", rates, Day("2024-03-10")).empty());
  EXPECT_TRUE(
      PriceFetchPlanner::FindMissingLatest(records, "USD", rates, Day("2024-03-10")).isEmpty());
}

TEST(PriceFetchPlannerTest, PostingsWithoutAmountOrCommodityAreSkipped) {
  Record record = Rec("2024-01-05", {Bare("Assets:Cash"), Post("Expenses:Food", "3", "")});
  EXPECT_TRUE(
      PriceFetchPlanner::Plan({record}, "USD", HistoricalRates(), Day("2024-03-10")).empty());
}

TEST(PriceFetchScheduleTest, IsDueFollowsTheInterval) {
  const DateTimeOffset last(QDate(2024, 5, 1), 10, 0, 0, 0, std::chrono::minutes(0));
  auto at = [](int hour, int minute, int offset_minutes = 0, int day = 1) {
    return DateTimeOffset(QDate(2024, 5, day), hour, minute, 0, 0,
                          std::chrono::minutes(offset_minutes));
  };
  struct Case {
    PriceFetchInterval interval;
    std::optional<DateTimeOffset> last;
    DateTimeOffset now;
    bool due;
  };
  const Case cases[] = {
      {PriceFetchInterval::Hourly, last, at(11, 0), true},
      {PriceFetchInterval::Hourly, last, at(10, 59), false},
      {PriceFetchInterval::Daily, last, at(9, 0, 0, 2), false},  // 23 hours
      {PriceFetchInterval::Daily, last, at(10, 0, 0, 2), true},  // 24 hours
      {PriceFetchInterval::Off, std::nullopt, at(10, 0), false},
      {PriceFetchInterval::Off, last, at(10, 0, 0, 9), false},
      {PriceFetchInterval::Daily, std::nullopt, at(10, 0), true},
      {PriceFetchInterval::Hourly, std::nullopt, at(10, 0), true},
      // 12:30 at +02:00 is 10:30 UTC: only half an hour later.
      {PriceFetchInterval::Hourly, last, at(12, 30, 120), false},
      // 10:30 at -01:00 is 11:30 UTC.
      {PriceFetchInterval::Hourly, last, at(10, 30, -60), true},
      {static_cast<PriceFetchInterval>(7), last, at(11, 0), false},
  };
  int index = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(PriceFetchSchedule::IsDue(c.interval, c.last, c.now), c.due) << "case " << index;
    ++index;
  }
}

}  // namespace price_fetch_planner_test
}  // namespace quintavel
