#include <gtest/gtest.h>

#include <QSet>

#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/ExchangeRate.h"
#include "Domain/ValueObjects/MoneyTestSupport.h"
#include "Domain/ValueObjects/PostingPrice.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {
namespace {

using testing_money::D;
using testing_money::ScopedLocale;

TEST(PricesTest, EqualityComparesRatesAndAmountsNumerically) {
  const QDate day(2024, 3, 1);
  EXPECT_EQ((Price{day, "AAPL", "$", D("170.5")}), (Price{day, "AAPL", "$", D("170.50")}));
  EXPECT_NE((Price{day, "AAPL", "$", D("170.5")}),
            (Price{day.addDays(1), "AAPL", "$", D("170.5")}));
  EXPECT_NE((Price{day, "AAPL", "$", D("170.5")}), (Price{day, "aapl", "$", D("170.5")}));
  EXPECT_EQ((ExchangeRate{"EUR", "$", D("1.1")}), (ExchangeRate{"EUR", "$", D("1.100")}));
  EXPECT_NE((ExchangeRate{"EUR", "$", D("1.1")}), (ExchangeRate{"$", "EUR", D("1.1")}));
  EXPECT_EQ((PostingPrice{Money(D("2.0"), "$"), true}), (PostingPrice{Money(2, "$"), true}));
  EXPECT_NE((PostingPrice{Money(2, "$"), true}), (PostingPrice{Money(2, "$"), false}));
  EXPECT_EQ((CostBasis{Money(D("10.0"), "$"), false, day}),
            (CostBasis{Money(10, "$"), false, day}));
  EXPECT_NE((CostBasis{Money(10, "$"), false, day}), (CostBasis{Money(10, "$"), false, {}}));
}

TEST(PricesTest, TextFormsUseTheUsersFormats) {
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  const QDate day(2024, 3, 1);
  const QString short_date = QLocale().toString(day, QLocale::ShortFormat);
  EXPECT_EQ((Price{day, "AAPL", "$", D("-1234.50")}).ToString(),
            "Price { Date = " + short_date + ", From = AAPL, To = $, Rate = -1234,50 }");
  EXPECT_EQ((ExchangeRate{"EUR", "$", D("1.0825")}).ToString(),
            "ExchangeRate { From = EUR, To = $, Rate = 1,0825 }");
  EXPECT_EQ((PostingPrice{Money(D("1234.5"), "$"), true}).ToString(),
            "PostingPrice { Amount = $1.234,50, IsTotal = True }");
  EXPECT_EQ((CostBasis{Money(5, "EUR"), false, day}).ToString(),
            "CostBasis { Amount = 5,00 EUR, IsTotal = False, Acquired = " + short_date + " }");
  EXPECT_EQ((CostBasis{Money(5, "EUR"), true, std::nullopt}).ToString(),
            "CostBasis { Amount = 5,00 EUR, IsTotal = True, Acquired =  }");
}

}  // namespace
}  // namespace quintavel
