/*
 * Checks how BudgetCalculator lists the commodities held in budget accounts, each with its native
 * amount, cost basis and, where a price is known, market value and gain. The tests build records
 * and a HistoricalRates table with the pricing helpers and compute the exposures in USD as of one
 * fixed day. The last test covers the account rule behind them: which accounts count as the
 * budget's money.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace budget_calculator_exposure_test {

using namespace pricing_testing;

// Prices dated after this day must not be used, which one test below relies on.
const QDate kAsOf(2024, 6, 30);

// Fills the fields by position, so the arguments must keep the order of CurrencyExposure.
CurrencyExposure Row(const char* commodity, Money native, Money basis, std::optional<Money> market,
                     std::optional<Money> gain, bool unpriced, bool is_currency) {
  return {commodity, native, basis, market, gain, unpriced, is_currency};
}

// Leaves 1600 - 600 = 1000 in cash and 4 shares that cost 4 x 150 = 600. It mixes "$" and "USD" on
// purpose of the totals: both count as the same currency.
std::vector<Record> CashAndShares() {
  return {
      Rec("2024-01-02",
          {Post("Assets:Checking", "1600", "$"), Post("Income:Salary", "-1600", "$")}),
      Rec("2024-02-01", {Costed(Post("Assets:Broker", "4", "AAPL"), "150", "USD"),
                         Post("Assets:Checking", "-600", "$")}),
  };
}

TEST(BudgetCalculatorExposureTest, OnlyReportingCurrencyHeldGivesNoRows) {
  const HistoricalRates market({P("2024-01-01", "EUR", "USD", "1.1")});
  const std::vector<Record> records{
      Rec("2024-01-02",
          {Post("Assets:Checking", "1000", "$"), Post("Income:Salary", "-1000", "$")}),
      Rec("2024-01-03",
          {Post("Liabilities:CreditCard:Visa", "-50", "USD"), Post("Expenses:Food", "50", "USD")})};
  // A known EUR rate adds no row by itself; only a holding does.
  EXPECT_TRUE(BudgetCalculator::CalculateCurrencyExposures(records, "USD", market, kAsOf).empty());
  // 1000 in "$" less the 50 owed on the card in "USD" is 950, so both spellings count together and
  // liabilities reduce the cash.
  EXPECT_EQ(BudgetCalculator::SumHeldReportingCash(records, "USD", kAsOf), D("950"));
}

TEST(BudgetCalculatorExposureTest, CashRowFirstThenSharesValuedAtTheMarket) {
  const HistoricalRates market({P("2024-06-01", "AAPL", "USD", "190")});
  const auto rows =
      BudgetCalculator::CalculateCurrencyExposures(CashAndShares(), "USD", market, kAsOf);
  // The shares are worth 4 x 190 = 760, a gain of 760 - 600 = 160. The cash row has its own amount
  // as basis and carries neither market value nor gain.
  const std::vector<CurrencyExposure> expected{
      Row("USD", M("1000", "USD"), M("1000", "USD"), std::nullopt, std::nullopt, false, true),
      Row("AAPL", M("4", "AAPL"), M("600", "USD"), M("760", "USD"), M("160", "USD"), false, false)};
  EXPECT_EQ(rows, expected);
}

TEST(BudgetCalculatorExposureTest, SharesWithoutAPriceByTheDayKeepOnlyTheirBasis) {
  // The only price is dated one day after kAsOf, so the shares count as unpriced.
  const HistoricalRates market({P("2024-07-01", "AAPL", "USD", "190")});
  const auto rows =
      BudgetCalculator::CalculateCurrencyExposures(CashAndShares(), "USD", market, kAsOf);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1],
            Row("AAPL", M("4", "AAPL"), M("600", "USD"), std::nullopt, std::nullopt, true, false));
}

TEST(BudgetCalculatorExposureTest, ForeignHoldingsAreOrderedByCommodityAndOffBudgetIsIgnored) {
  const HistoricalRates market(
      {P("2024-01-01", "GBP", "USD", "1.25"), P("2024-01-01", "EUR", "USD", "1.10")});
  const std::vector<Record> records{
      Rec("2024-01-05", {Post("Assets:Pounds", "100", "GBP"), Post("Income:Gift", "-100", "GBP")}),
      Rec("2024-01-06", {Post("Assets:Euro", "200", "EUR"), Post("Income:Gift", "-200", "EUR")}),
      // Tracking accounts are not the budget's money.
      Rec("2024-01-07", {Post("Tracking:House", "5", "CHF"), Post("Equity:Open", "-5", "CHF")}),
      // Cash in the reporting currency that nets to zero makes no row.
      Rec("2024-01-08", {Post("Assets:Checking", "10", "USD"), Post("Income:Job", "-10", "USD")}),
      Rec("2024-01-09", {Post("Assets:Checking", "-10", "$"), Post("Expenses:Food", "10", "$")})};
  const auto rows = BudgetCalculator::CalculateCurrencyExposures(records, "USD", market, kAsOf);
  // Only EUR and GBP remain, sorted by name although the pounds were recorded first. Their values
  // are 200 x 1.10 = 220 and 100 x 1.25 = 125.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Commodity, "EUR");
  EXPECT_EQ(rows[0].Native, M("200", "EUR"));
  EXPECT_EQ(rows[0].MarketValue, M("220", "USD"));
  EXPECT_TRUE(rows[0].IsCurrency);
  EXPECT_EQ(rows[1].Commodity, "GBP");
  EXPECT_EQ(rows[1].MarketValue, M("125", "USD"));
}

TEST(BudgetCalculatorExposureTest, SoldOutCommodityGivesNoRow) {
  const HistoricalRates market({P("2024-01-01", "AAPL", "USD", "200")});
  std::vector<Record> records = CashAndShares();
  records.push_back(Rec("2024-03-01", {Priced(Post("Assets:Broker", "-4", "AAPL"), "180", "USD"),
                                       Post("Assets:Checking", "720", "USD")}));
  // Checking still holds 1600 - 600 + 720 = 1720 USD, but once the shares net to zero no other
  // commodity is held, and the cash row is left out as well.
  EXPECT_TRUE(BudgetCalculator::CalculateCurrencyExposures(records, "USD", market, kAsOf).empty());
}

// Registered under the suite BudgetCalculatorTest, so a filter on the exposure suite's name does
// not run it.
TEST(BudgetCalculatorTest, OnBudgetAccountsAreAssetsAndLiabilities) {
  // The top-level account name decides: a loan counts just as a card does, while a tracked house
  // does not.
  const std::pair<const char*, bool> cases[] = {
      {"Assets:Checking", true},  {"Liabilities:CreditCard:Visa", true},
      {"Liabilities:Loan", true}, {"Tracking:House", false},
      {"Equity:Opening", false},  {"Income:Salary", false},
      {"Expenses:Food", false},   {"Other", false}};
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(BudgetCalculator::IsOnBudget(AccountPath(QString::fromUtf8(path))), expected) << path;
  }
}

}  // namespace budget_calculator_exposure_test
}  // namespace quintavel
