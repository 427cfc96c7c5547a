#include <gtest/gtest.h>

#include <functional>

#include "Domain/Entities/Posting.h"

namespace quintavel {
namespace {

Money M(const char* amount, const char* commodity) {
  return Money(Decimal::Parse(QString::fromLatin1(amount)), Commodity(commodity));
}

TEST(PostingTest, HoldingAndAssetOrLiabilityFollowThePathsRootAndSkipVirtualPostings) {
  struct Case {
    QString account;
    bool is_virtual;
    bool holding;
    bool asset_or_liability;
  };
  const Case cases[] = {
      {"Assets:Bank", false, true, true},     {"Liabilities:CreditCard:Visa", false, true, true},
      {"Tracking:Loan", false, true, false},  {"Expenses:Food", false, false, false},
      {"Income:Salary", false, false, false}, {"Equity:Opening", false, false, false},
      {"[Assets:Bank]", true, false, false},  {"[Budget:Food]", true, false, false},
      {"Checking", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account.toStdString());
    const Posting posting{.Account = AccountPath(c.account), .Amount = M("1", "$")};
    EXPECT_EQ(posting.IsVirtual(), c.is_virtual);
    EXPECT_EQ(posting.IsHolding(), c.holding);
    EXPECT_EQ(posting.IsAssetOrLiability(), c.asset_or_liability);
  }
}

TEST(PostingTest, EqualityComparesTheSevenMembersAndAmountsNumerically) {
  const Posting base{AccountPath("Assets:Broker"),
                     M("10", "AAPL"),
                     false,
                     "lot 1",
                     PostingPrice{M("150", "$"), false},
                     CostBasis{M("140", "$"), false, QDate(2023, 1, 2)},
                     "imp-1"};
  Posting rescaled = base;
  rescaled.Amount = M("10.000", "AAPL");
  rescaled.Price = PostingPrice{M("150.00", "$"), false};
  EXPECT_EQ(rescaled, base);

  const std::function<void(Posting&)> changes[] = {
      [](Posting& p) { p.Account = AccountPath("[Assets:Broker]"); },
      [](Posting& p) { p.Amount = std::nullopt; },
      [](Posting& p) { p.Amount = M("10", "MSFT"); },
      [](Posting& p) { p.IsInferred = true; },
      [](Posting& p) { p.Comment = std::nullopt; },
      [](Posting& p) {
        p.Price = PostingPrice{M("1500", "$"), true};
      },
      [](Posting& p) {
        p.Cost = CostBasis{M("140", "$"), false, std::nullopt};
      },
      [](Posting& p) { p.ImportTag = "imp-2"; },
  };
  for (const auto& change : changes) {
    Posting changed = base;
    change(changed);
    EXPECT_NE(changed, base);
  }
}

}  // namespace
}  // namespace quintavel
