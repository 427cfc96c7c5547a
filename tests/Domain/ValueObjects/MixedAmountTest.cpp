#include <gtest/gtest.h>

#include <QSet>

#include "Domain/ValueObjects/MixedAmount.h"
#include "Domain/ValueObjects/MoneyTestSupport.h"

namespace quintavel {
namespace {

using testing_money::D;
using testing_money::ScopedLocale;

TEST(MixedAmountTest, AddingKeepsOneTotalPerCommodityAndLeavesTheOriginal) {
  const MixedAmount empty;
  const MixedAmount one = empty.Add("$", D("1.25"));
  const MixedAmount two = one.Add("EUR", 3).Add("$", D("0.75"));

  EXPECT_TRUE(empty.Amounts().isEmpty());
  EXPECT_EQ(one.Amounts().size(), 1);
  EXPECT_EQ(one.Amounts().value("$"), D("1.25"));
  EXPECT_EQ(two.Amounts().size(), 2);
  EXPECT_EQ(two.Amounts().value("$"), 2);
  EXPECT_EQ(two.Amounts().value("EUR"), 3);
  // Commodities are told apart ordinally.
  EXPECT_EQ(two.Add("eur", 1).Amounts().size(), 3);
}

TEST(MixedAmountTest, AddingAnotherSumAddsEachOfItsTotals) {
  const MixedAmount left = MixedAmount().Add("$", 5).Add("AAPL", 2);
  const MixedAmount right = MixedAmount().Add("$", -2).Add("EUR", 7);
  const MixedAmount sum = left.Add(right);
  EXPECT_EQ(sum, MixedAmount().Add("$", 3).Add("AAPL", 2).Add("EUR", 7));
  EXPECT_EQ(left.Add(MixedAmount()), left);
  EXPECT_EQ(MixedAmount().Add(left), left);
}

TEST(MixedAmountTest, ATotalThatReachesZeroKeepsItsCommodity) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const MixedAmount zero = MixedAmount().Add("$", 5).Add("$", -5);
  EXPECT_EQ(zero.Amounts().size(), 1);
  EXPECT_EQ(zero.AsSingle(), Money(0, "$"));
  EXPECT_EQ(zero.ToString(), "$0.00");
  EXPECT_NE(zero, MixedAmount());
}

TEST(MixedAmountTest, AsSingleNeedsExactlyOneCommodity) {
  EXPECT_EQ(MixedAmount().AsSingle(), std::nullopt);
  EXPECT_EQ(MixedAmount().Add("", D("-2.5")).AsSingle(), Money(D("-2.5"), Commodity::None()));
  EXPECT_EQ(MixedAmount().Add("$", 1).Add("EUR", 1).AsSingle(), std::nullopt);
}

TEST(MixedAmountTest, TextFormJoinsTheDisplayForms) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(MixedAmount().ToString(), "0");
  const QString text = MixedAmount().Add("$", D("1234.5")).Add("EUR", -3).ToString();
  // The order of the entries is not part of the form.
  EXPECT_TRUE(text == "$1,234.50, -3.00 EUR" || text == "-3.00 EUR, $1,234.50")
      << text.toStdString();
}

TEST(MixedAmountTest, EqualityIsNumericAndHashIgnoresOrder) {
  const MixedAmount a = MixedAmount().Add("$", D("1.5")).Add("EUR", 2);
  const MixedAmount b = MixedAmount().Add("EUR", D("2.00")).Add("$", D("1.50"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(a, MixedAmount().Add("$", D("1.5")));
  EXPECT_NE(a, MixedAmount().Add("$", D("1.5")).Add("GBP", 2));
  EXPECT_NE(a, MixedAmount().Add("$", D("1.5")).Add("EUR", 3));
  const QSet<MixedAmount> set{a, b, MixedAmount()};
  EXPECT_EQ(set.size(), 2);
}

}  // namespace
}  // namespace quintavel
