#include <gtest/gtest.h>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace currency_catalog_test {

using namespace pricing_testing;

TEST(CurrencyCatalogTest, BothSidesOfAnExchangeAreCurrenciesWhatIsBoughtAtCostIsNot) {
  const std::vector<Record> records{
      Rec("2024-01-01",
          {Priced(Post("Assets:Euro", "10", "EUR"), "1.10", "USD"), Bare("Assets:Cash")}),
      Rec("2024-01-02",
          {Costed(Post("Assets:Broker", "10", "XYZ"), "150", "CHF"), Bare("Assets:Cash")}),
      // Priced with "@" elsewhere, XYZ still counts as held at a cost.
      Rec("2024-01-03",
          {Priced(Post("Assets:Broker", "-1", "XYZ"), "160", "CHF"), Bare("Assets:Cash")}),
      Rec("2024-01-04", {Post("Assets:Other", "5", "NOK"), Post("Assets:Other", "-5", "NOK")}),
      // Virtual postings say nothing about commodities.
      Rec("2024-01-05",
          {Priced(Post("[Budget:Fun]", "1", "SEK"), "3", "DKK"), Bare("[Budget:Other]")}),
  };
  const CurrencyCatalog catalog = CurrencyCatalog::FromJournal(records, "PLN");
  EXPECT_EQ(catalog.Currencies(), (QStringList{"USD", "CHF", "EUR", "PLN"}));

  const std::pair<const char*, bool> cases[] = {
      {"EUR", true},  {"USD", true},  {"CHF", true},  {"chf", true},  {"PLN", true},
      {"XYZ", false}, {"NOK", false}, {"SEK", false}, {"DKK", false}, {"€", true},
      {"£", true},    {"GBP", true},  {"", false}};
  for (const auto& [commodity, expected] : cases) {
    EXPECT_EQ(catalog.IsCurrency(QString::fromUtf8(commodity)), expected) << commodity;
  }
}

TEST(CurrencyCatalogTest, ReportingCurrencyIsLeftOutWhenEmptyOrHeldAtCost) {
  const std::vector<Record> records{
      Rec("2024-01-02",
          {Costed(Post("Assets:Broker", "10", "XAU"), "1900", "CHF"), Bare("Assets:Cash")})};
  EXPECT_EQ(CurrencyCatalog::FromJournal(records, "XAU").Currencies(), QStringList{"CHF"});
  EXPECT_EQ(CurrencyCatalog::FromJournal(records, "").Currencies(), QStringList{"CHF"});
  EXPECT_EQ(CurrencyCatalog::FromJournal({}, "SEK").Currencies(), QStringList{"SEK"});
}

// A journal of many commodities: each is kept once, in order of first occurrence, and one held
// at a cost stays out however late that is learnt and however many were seen before it.
TEST(CurrencyCatalogTest, ManyCommoditiesKeepTheirFirstOrderAndCostHeldOnesStayOut) {
  std::vector<Record> records;
  QStringList expected;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) {
      const std::string paid = "C" + std::to_string(i);
      const std::string bought = "H" + std::to_string(i);
      records.push_back(
          Rec("2024-01-01", {Priced(Post("Assets:Fx", "1", bought.c_str()), "2", paid.c_str()),
                             Bare("Assets:Cash")}));
      if (round == 0) expected.append(QString::fromStdString(paid));
    }
  }
  for (int i = 0; i < 40; ++i) {
    if (i % 2 == 0) continue;
    const std::string bought = "H" + std::to_string(i);
    records.push_back(
        Rec("2024-02-01",
            {Costed(Post("Assets:Broker", "1", bought.c_str()), "3", "C0"), Bare("Assets:Cash")}));
  }
  for (int i = 0; i < 40; i += 2) expected.append(QStringLiteral("H%1").arg(i));
  expected.append(QStringLiteral("PLN"));

  EXPECT_EQ(CurrencyCatalog::FromJournal(records, "PLN").Currencies(), expected);
}

}  // namespace currency_catalog_test
}  // namespace quintavel
