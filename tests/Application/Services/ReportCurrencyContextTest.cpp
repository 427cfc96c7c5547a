#include <gtest/gtest.h>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

class ListedPrices final : public IPriceRepo {
 public:
  explicit ListedPrices(std::vector<Price> prices)
      : prices_(std::make_shared<const std::vector<Price>>(std::move(prices))) {}
  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override {
    co_return prices_;
  }
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price>, CancellationToken) override {
    co_return 0;
  }

 private:
  std::shared_ptr<const std::vector<Price>> prices_;
};

Price EurInUsd(QDate date, const char* rate) {
  return Price{date, "EUR", "USD", Decimal::Parse(QString::fromLatin1(rate))};
}

ReportCurrency Load(std::vector<Price> prices, QString symbol) {
  auto formatter = std::make_shared<CurrencyFormatter>(
      CurrencyConfig{std::move(symbol), SymbolPosition::Before});
  ReportCurrencyContext context(std::make_shared<ListedPrices>(std::move(prices)), formatter);
  return WaitFor(context.LoadAsync());
}

TEST(ReportCurrencyContextTest, TheSymbolBecomesItsIsoCodeOrStaysAsWritten) {
  struct Case {
    const char* symbol;
    const char* reporting;
  };
  for (const Case& c :
       {Case{"$", "USD"}, Case{"€", "EUR"}, Case{"CHF", "CHF"}, Case{"Gold", "Gold"}}) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(Load({}, QString::fromUtf8(c.symbol)).ReportingCurrency,
              Commodity(QString::fromUtf8(c.reporting)));
  }
}

TEST(ReportCurrencyContextTest, WithoutPricesThereIsNothingToValueWith) {
  const ReportCurrency currency = Load({}, "$");
  EXPECT_FALSE(currency.HasHistoricalRates);
  EXPECT_FALSE(currency.ValuationCurrency().has_value());
  EXPECT_EQ(currency.ValuationRates(), nullptr);
  ASSERT_NE(currency.Rates, nullptr);
  EXPECT_EQ(currency.ReportingCurrency, Commodity("USD"));
}

TEST(ReportCurrencyContextTest, PricesGiveDatedRatesAndAValuationCurrency) {
  const ReportCurrency currency =
      Load({EurInUsd({2024, 1, 1}, "1.10"), EurInUsd({2024, 6, 1}, "1.20")}, "$");
  ASSERT_TRUE(currency.HasHistoricalRates);
  EXPECT_EQ(currency.ValuationCurrency(), Commodity("USD"));
  ASSERT_NE(currency.ValuationRates(), nullptr);
  EXPECT_EQ(currency.ValuationRates()->GetRate("EUR", "USD", {2024, 3, 1}),
            Decimal::Parse(u"1.10"));
  EXPECT_EQ(currency.ValuationRates()->GetRate("EUR", "USD", {2024, 7, 1}),
            Decimal::Parse(u"1.20"));
}

TEST(ReportCurrencyContextTest, TwoLoadsOfTheSamePricesAreNotEqual) {
  auto formatter = std::make_shared<CurrencyFormatter>();
  ReportCurrencyContext context(
      std::make_shared<ListedPrices>(std::vector{EurInUsd({2024, 1, 1}, "1.1")}), formatter);
  const ReportCurrency first = WaitFor(context.LoadAsync());
  const ReportCurrency second = WaitFor(context.LoadAsync());
  EXPECT_NE(first, second);
  EXPECT_EQ(first, first);
  ReportCurrency same_rates = second;
  EXPECT_EQ(same_rates, second);
}

TEST(ReportCurrencyContextTest, WithoutAPriceRepositoryTheFormattersCurrencyIsUsed) {
  ReportCurrencyContext context(nullptr, std::make_shared<CurrencyFormatter>());
  const ReportCurrency currency = WaitFor(context.LoadAsync());
  EXPECT_EQ(currency.ReportingCurrency, Commodity("USD"));
  EXPECT_FALSE(currency.HasHistoricalRates);
}

}  // namespace
}  // namespace quintavel
