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

// A posting with every rarely present member set.
Posting Detailed() {
  Posting posting{.Account = AccountPath("Assets:Broker"), .Amount = M("10", "AAPL")};
  posting.SetComment("lot 1");
  posting.SetPrice(PostingPrice{M("150", "$"), false});
  posting.SetCost(CostBasis{M("140", "$"), false, QDate(2023, 1, 2)});
  posting.SetImportTag("imp-1");
  posting.SetBalanceAssertion("= 10 AAPL");
  posting.SetCommentLines({"    ; bought on margin"});
  return posting;
}

TEST(PostingTest, EqualityComparesEveryMemberButTheWrittenTextAndAmountsNumerically) {
  const Posting base = Detailed();
  Posting rescaled = base;
  rescaled.Amount = M("10.000", "AAPL");
  rescaled.SetPrice(PostingPrice{M("150.00", "$"), false});
  rescaled.Written = WrittenAmount::Create(u"10 AAPL");
  EXPECT_EQ(rescaled, base);

  const std::function<void(Posting&)> changes[] = {
      [](Posting& p) { p.Account = AccountPath("[Assets:Broker]"); },
      [](Posting& p) { p.Amount = std::nullopt; },
      [](Posting& p) { p.Amount = M("10", "MSFT"); },
      [](Posting& p) { p.SetInferred(true); },
      [](Posting& p) { p.SetComment(std::nullopt); },
      [](Posting& p) { p.SetComment(""); },
      [](Posting& p) {
        p.SetPrice(PostingPrice{M("1500", "$"), true});
      },
      [](Posting& p) {
        p.SetCost(CostBasis{M("140", "$"), false, std::nullopt});
      },
      [](Posting& p) { p.SetImportTag("imp-2"); },
      [](Posting& p) { p.SetBalanceAssertion("== 10 AAPL"); },
      [](Posting& p) { p.SetCommentLines({}); },
      [](Posting& p) { p.AppendCommentLine("    ; second"); },
  };
  for (const auto& change : changes) {
    Posting changed = base;
    change(changed);
    EXPECT_NE(changed, base);
    EXPECT_NE(base, changed);
  }
}

TEST(PostingTest, CopiesShareTheRareMembersUntilOneIsChanged) {
  const Posting original = Detailed();
  const Posting copy = original;
  EXPECT_EQ(&copy.Comment(), &original.Comment());

  const std::function<void(Posting&)> changes[] = {
      [](Posting& p) { p.SetComment("lot 2"); },
      [](Posting& p) { p.SetPrice(std::nullopt); },
      [](Posting& p) {
        p.SetCost(CostBasis{M("1", "$"), true, std::nullopt});
      },
      [](Posting& p) { p.SetImportTag(std::nullopt); },
      [](Posting& p) { p.SetBalanceAssertion("= 0 AAPL"); },
      [](Posting& p) { p.SetCommentLines({"    ; other"}); },
      [](Posting& p) { p.AppendCommentLine("    ; more"); },
  };
  for (const auto& change : changes) {
    Posting changed = copy;
    change(changed);
    EXPECT_NE(changed, original);
    EXPECT_EQ(copy, Detailed());
    EXPECT_EQ(original, Detailed());
    // What the change left alone is still there.
    EXPECT_EQ(changed.Account, original.Account);
  }

  // Changing one member keeps the others.
  Posting retagged = copy;
  retagged.SetImportTag("imp-9");
  EXPECT_EQ(retagged.ImportTag(), "imp-9");
  EXPECT_EQ(retagged.Comment(), "lot 1");
  EXPECT_EQ(retagged.Price(), copy.Price());
  EXPECT_EQ(retagged.Cost(), copy.Cost());
  EXPECT_EQ(retagged.BalanceAssertion(), "= 10 AAPL");
  EXPECT_EQ(retagged.CommentLines(), QStringList{"    ; bought on margin"});
}

// The inferred flag shares its word with the rare members' block: setting either keeps the other,
// in copies too.
TEST(PostingTest, TheInferredFlagAndTheRareMembersAreKeptApart) {
  Posting posting = Detailed();
  posting.SetInferred(true);
  EXPECT_EQ(posting.Comment(), "lot 1");
  const Posting copy = posting;
  EXPECT_EQ(&copy.Comment(), &posting.Comment());

  posting.SetComment("lot 2");
  posting.AppendCommentLine("    ; second");
  EXPECT_TRUE(posting.IsInferred());
  EXPECT_EQ(posting.Comment(), "lot 2");
  EXPECT_TRUE(copy.IsInferred());
  EXPECT_EQ(copy.Comment(), "lot 1");

  posting.SetInferred(false);
  EXPECT_FALSE(posting.IsInferred());
  EXPECT_EQ(posting.CommentLines().size(), 2);
  EXPECT_EQ(posting.ImportTag(), "imp-1");

  // Without the block the flag stands alone, and clearing the last member keeps it.
  Posting plain{.Account = AccountPath("Assets:Cash")};
  plain.SetInferred(true);
  plain.SetComment("only");
  plain.SetComment(std::nullopt);
  EXPECT_TRUE(plain.IsInferred());
  EXPECT_FALSE(plain.Comment());
  Posting assigned;
  assigned = plain;
  EXPECT_TRUE(assigned.IsInferred());
  EXPECT_EQ(assigned, plain);
}

TEST(PostingTest, APostingWithEveryRareMemberClearedEqualsOneThatNeverHadThem) {
  const Posting fresh{.Account = AccountPath("Assets:Broker"), .Amount = M("10", "AAPL")};
  EXPECT_FALSE(fresh.Comment().has_value());
  EXPECT_EQ(fresh.Comment().value_or("none"), "none");
  EXPECT_FALSE(fresh.Price());
  EXPECT_TRUE(fresh.CommentLines().isEmpty());

  Posting cleared = Detailed();
  const Posting before = cleared;
  cleared.SetComment(std::nullopt);
  cleared.SetPrice(std::nullopt);
  cleared.SetCost(std::nullopt);
  cleared.SetImportTag(std::nullopt);
  cleared.SetBalanceAssertion(std::nullopt);
  EXPECT_NE(cleared, fresh);
  cleared.SetCommentLines({});
  EXPECT_EQ(cleared, fresh);
  EXPECT_EQ(fresh, cleared);
  EXPECT_EQ(before, Detailed());

  // Setting nothing on a posting without them, or one and taking it off again, changes nothing.
  Posting untouched = fresh;
  untouched.SetComment(std::nullopt);
  untouched.SetCommentLines({});
  EXPECT_EQ(untouched, fresh);
  untouched.SetComment("x");
  untouched.SetComment(std::nullopt);
  EXPECT_EQ(untouched, fresh);
}

}  // namespace
}  // namespace quintavel
