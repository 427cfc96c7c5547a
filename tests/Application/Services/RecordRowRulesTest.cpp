/*
 * Checks the rules that turn a record into one row of a register as seen from one of its accounts:
 * split or not, category, headline amount, payee, line rates and linked accounts. Small builders
 * put postings together, Make wraps them in a record, and Show runs the rules in sequence, with
 * earlier results feeding later ones. Many checks are tables of postings with the expected
 * outcome. The row's currency is "$" throughout, so other commodities need a rate. Where a rule
 * takes the row's own posting it gets a pointer, so the posting must outlive the call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Application/Services/RecordRowEdit.h"
#include "Application/Services/RecordRowRules.h"

namespace quintavel::testing {
namespace record_row_rules_test {

// The amount is given as text so that a value like 10.005 reaches Decimal without a detour through
// binary floating point.
Posting At(const QString& account, const char* amount, const QString& commodity = "$") {
  return Posting{.Account = AccountPath(account),
                 .Amount = Money(Decimal::Parse(QString::fromLatin1(amount)), commodity)};
}

// The second constructor argument makes the path virtual. The amount stays set, so a test that
// expects 99 to be ignored shows that the rule skips the posting, not that there was nothing to
// add.
Posting Virtual(const QString& account, const char* amount) {
  Posting posting = At(account, amount);
  posting.Account = AccountPath(account, true);
  return posting;
}

// Amount is left unset, which is different from zero: the rules have to work the figure out from
// the other postings or do without it.
Posting Elided(const QString& account) { return Posting{.Account = AccountPath(account)}; }

// The total flag decides how the price is read: 11 on a 10 EUR posting is a rate of 1.1 as a total
// but 11 as a unit price. The commodity is the price's own, not the posting's.
Posting Priced(Posting posting, const char* price, bool total, const QString& commodity = "$") {
  posting.SetPrice(PostingPrice{
      .Amount = Money(Decimal::Parse(QString::fromLatin1(price)), commodity), .IsTotal = total});
  return posting;
}

// Takes and returns a posting as Priced does, so the two nest: Costed(Priced(...)) gives a posting
// with both a price and a cost, which the precedence case needs.
Posting Costed(Posting posting, const char* cost, bool total, const QString& commodity = "$") {
  posting.SetCost(CostBasis{.Amount = Money(Decimal::Parse(QString::fromLatin1(cost)), commodity),
                            .IsTotal = total});
  return posting;
}

// Payee and date are the same for each record, so "Grocer" in an expected row means that the
// record's own payee came through and no transfer wording replaced it. The id is new on each call,
// so expected values can't depend on it.
Record Make(std::vector<Posting> postings) {
  Record record;
  record.Payee = "Grocer";
  record.Date = QDate(2024, 3, 5);
  record.Id = RecordId::NewV7();
  return record.WithPostings(std::move(postings));
}

// Passed to Payee as the test for credit card accounts. It compares a display name, the last part
// of the path, not the full Liabilities:CreditCard:Visa.
bool IsVisa(const QString& name) { return name == "Visa"; }

// How a row seen from `account` shows the record, each rule taken in the order the row uses them.
struct Shown {
  bool split;
  bool allocation;
  // Position in the record's postings, counted from 0, or -1 when the row has no single category.
  int category;
  // Signed from the row's side: negative when money leaves its account.
  Decimal amount;
  QString payee;
};

// Finds the row's own posting first, because category, amount and payee all depend on it. The
// result holds values only, so it stays valid after the record is gone.
Shown Show(const Record& record, const std::optional<QString>& account) {
  const int primary = RecordRowEditor::PickPrimaryPosting(*record.Postings, account);
  // A negative index means that no posting was picked; own is then null and the rules have to cope
  // without it.
  const Posting* own =
      primary >= 0 ? &(*record.Postings)[static_cast<std::size_t>(primary)] : nullptr;
  const bool split = RecordRowRules::IsSplitRecord(record);
  const bool allocation = RecordRowRules::IsAllocation(*record.Postings);
  // Transfers and exchanges are headed by a balance instead of the negated sum of their
  // categories. A split that is no allocation is an exchange, as with FUND against
  // Equity:Conversion.
  const bool balance = record.IsTransfer() || (split && !allocation);
  const QString account_name = own ? own->Account.DisplayName() : QString();
  // PickCategoryPosting can give -1 as well, as it does for the Loan row, so -1 doesn't tell
  // whether the rule was asked.
  return Shown{
      .split = split,
      .allocation = allocation,
      .category = split || record.IsTransfer()
                      ? -1
                      : RecordRowRules::PickCategoryPosting(*record.Postings, own),
      .amount = RecordRowRules::HeadlineAmount(record, own, balance, "$"),
      .payee = RecordRowRules::Payee(record, own, account_name, IsVisa),
  };
}

TEST(RecordRowRulesTest, ARowShowsTheRecordFromItsAccount) {
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    std::optional<QString> account;
    Shown expected;
  };
  // Category positions follow the postings as written: salary comes first, so inflow expects 0,
  // while a leading virtual posting pushes food to 2. Split and allocation are independent: a
  // plain outflow is an allocation but no split, and the three-posting FUND exchange is a split
  // but no allocation. The Euro row expects its own 90, not the 100 dollars of the price.
  const std::vector<Case> cases = {
      {"outflow",
       {At("Assets:Checking", "-40"), At("Expenses:Food", "40")},
       QString("Checking"),
       {false, true, 1, Decimal::Parse(u"-40"), "Grocer"}},
      {"inflow",
       {At("Income:Salary", "-100"), At("Assets:Checking", "100")},
       QString("Checking"),
       {false, true, 0, Decimal::Parse(u"100"), "Grocer"}},
      {"an equity category",
       {At("Assets:Checking", "5"), At("Equity:Opening", "-5")},
       QString("Checking"),
       {false, false, 1, Decimal::Parse(u"5"), "Grocer"}},
      {"a virtual posting is never the category",
       {Virtual("Budget:Food", "40"), At("Assets:Checking", "-40"), At("Expenses:Food", "40")},
       QString("Checking"),
       {false, true, 2, Decimal::Parse(u"-40"), "Grocer"}},
      {"virtual postings do not make a split",
       {At("Assets:Checking", "-40"), At("Expenses:Food", "40"), Virtual("Budget:Food", "-40"),
        Virtual("Budget:Spent", "40")},
       QString("Checking"),
       {false, true, 1, Decimal::Parse(u"-40"), "Grocer"}},
      {"a tracking account's row has no category",
       {At("Tracking:Loan", "10"), At("Expenses:Interest", "-10")},
       QString("Loan"),
       {false, true, -1, Decimal::Parse(u"10"), "Grocer"}},
      {"a split over categories",
       {At("Assets:Checking", "-50"), At("Expenses:Food", "30"), At("Expenses:Home", "20")},
       QString("Checking"),
       {true, true, -1, Decimal::Parse(u"-50"), "Grocer"}},
      {"one holding and one other is no split",
       {At("Tracking:Fund", "10", "FUND"), At("Equity:Conversion", "-10", "FUND")},
       QString("Fund"),
       {false, false, -1, Decimal::Parse(u"10"), "Grocer"}},
      {"an exchange without an account is a split but no allocation",
       {At("Tracking:Fund", "10", "FUND"), At("Equity:Conversion", "-10", "FUND"),
        At("Equity:Conversion", "15")},
       QString("Fund"),
       {true, false, -1, Decimal::Parse(u"10"), "Grocer"}},
      {"a transfer seen from the paying side",
       {At("Assets:Checking", "-100"), At("Assets:Savings", "100")},
       QString("Checking"),
       {false, false, -1, Decimal::Parse(u"-100"), "Transfer To: Savings"}},
      {"a transfer seen from the receiving side",
       {At("Assets:Checking", "-100"), At("Assets:Savings", "100")},
       QString("Savings"),
       {false, false, -1, Decimal::Parse(u"100"), "Transfer From: Checking"}},
      {"a card's side is a payment",
       {At("Assets:Checking", "-100"), At("Liabilities:CreditCard:Visa", "100")},
       QString("Visa"),
       {false, false, -1, Decimal::Parse(u"100"), "Payment From: Checking"}},
      {"a transfer across two commodities shows the row's own amount",
       {At("Assets:Checking", "-100"), Priced(At("Assets:Euro", "90", "EUR"), "100", true)},
       QString("Euro"),
       {false, false, -1, Decimal::Parse(u"90"), "Transfer From: Checking"}},
      {"an elided amount is the others' negated",
       {Elided("Assets:Checking"), At("Expenses:Food", "12.5")},
       QString("Checking"),
       {false, true, 1, Decimal::Parse(u"-12.5"), "Grocer"}},
  };
  for (const Case& c : cases) {
    // The record is a temporary that lasts until the end of this statement, which is long enough
    // because Show returns no pointer into it.
    const Shown shown = Show(Make(c.postings), c.account);
    EXPECT_EQ(shown.split, c.expected.split) << c.name;
    EXPECT_EQ(shown.allocation, c.expected.allocation) << c.name;
    EXPECT_EQ(shown.category, c.expected.category) << c.name;
    EXPECT_EQ(shown.amount, c.expected.amount) << c.name;
    EXPECT_EQ(shown.payee, c.expected.payee) << c.name;
  }
}

TEST(RecordRowRulesTest, WithoutTheRowsOwnAmountTheHeadlineComesFromTheOthers) {
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    bool balance;
    const char* expected;
  };
  // With balance false the others are added up and negated: 10 times 1.1 plus 5 gives -16, and
  // without a price 10 plus 5 gives -15. Rounding takes 10.005 to 10.01, and the virtual 99 adds
  // nothing. With balance true the sum keeps its sign and takes dollars only: 5 - 2 = 3, with the
  // 10 EUR left out rather than counted one to one.
  const std::vector<Case> cases = {
      {"other commodities at their inline price",
       {Priced(At("Expenses:Travel", "10", "EUR"), "1.1", false), At("Expenses:Food", "5")},
       false,
       "-16"},
      {"a commodity without a price counts one to one",
       {At("Expenses:Travel", "10", "EUR"), At("Expenses:Food", "5")},
       false,
       "-15"},
      {"rounded to cents away from zero",
       {At("Expenses:Food", "10.005"), Virtual("Budget:Food", "99")},
       false,
       "-10.01"},
      {"an exchange sums the postings in the row's currency alone",
       {At("Expenses:Travel", "10", "EUR"), At("Expenses:Food", "5"), At("Income:Gift", "-2"),
        Virtual("Budget:Food", "99")},
       true,
       "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordRowRules::HeadlineAmount(Make(c.postings), nullptr, c.balance, "$"),
              Decimal::Parse(QString::fromLatin1(c.expected)))
        << c.name;
  }
}

TEST(RecordRowRulesTest, TheRowsOwnPostingIsLeftOutOfTheOthersSum) {
  // The checking posting carries no amount, so the headline has to come from the others: -(30 +
  // 20) = -50.
  const Record record =
      Make({Elided("Assets:Checking"), At("Expenses:Food", "30"), At("Expenses:Home", "20")});
  EXPECT_EQ(RecordRowRules::HeadlineAmount(record, &(*record.Postings)[0], false, "$"),
            Decimal::Parse(u"-50"));
  // The row's posting is told apart by its value too: a copy of it is left out as well.
  const Posting copy = (*record.Postings)[0];
  // The copy lives outside the record's list, so comparing addresses alone would not find it
  // there.
  EXPECT_EQ(RecordRowRules::HeadlineAmount(record, &copy, false, "$"), Decimal::Parse(u"-50"));
}

TEST(RecordRowRulesTest, OnlyATransferWithAnAmountGetsATransferPayee) {
  // The row's own side is elided, so it has no sign to choose between To and From, and the payee
  // stays as written although the Savings side has an amount.
  const Record transfer = Make({Elided("Assets:Checking"), At("Assets:Savings", "100")});
  EXPECT_EQ(RecordRowRules::Payee(transfer, &(*transfer.Postings)[0], "Checking", IsVisa),
            "Grocer");
  const Record plain = Make({At("Assets:Checking", "-5"), At("Expenses:Food", "5")});
  EXPECT_EQ(RecordRowRules::Payee(plain, &(*plain.Postings)[0], "Checking", IsVisa), "Grocer");
  // Without a way to tell credit cards, every transfer is a transfer.
  const Record card =
      Make({At("Assets:Checking", "-100"), At("Liabilities:CreditCard:Visa", "100")});
  // The empty braces pass no card test at all, so Payee must do without one. The row's -100 makes
  // it the paying side, hence To.
  EXPECT_EQ(RecordRowRules::Payee(card, &(*card.Postings)[0], "Checking", {}), "Transfer To: Visa");
}

// The rate is looked for in a fixed order: inline price, then a cost in the row's currency, then
// 1. The last step also catches figures that can't be used, such as a cost in GBP or a total cost
// over a quantity of 0, which can't be divided.
TEST(RecordRowRulesTest, ASplitLineCountsAtTheRecordsPriceElseItsCost) {
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    // Dollars per euro. A total is divided by the size of the quantity: 11 / 10 = 1.1, and 14 / 10
    // = 1.4 even though that posting holds -10. A unit cost of -1.3 loses its sign in the same
    // way.
    const char* expected;
  };
  // The line is the first posting, in EUR, shown in a dollar row.
  const std::vector<Case> cases = {
      {"an inline unit price", {Priced(At("Assets:Euro", "10", "EUR"), "1.2", false)}, "1.2"},
      {"an inline total price", {Priced(At("Assets:Euro", "10", "EUR"), "11", true)}, "1.1"},
      {"the price comes before the cost",
       {Costed(Priced(At("Assets:Euro", "10", "EUR"), "1.2", false), "1.5", false)},
       "1.2"},
      {"a unit cost", {Costed(At("Assets:Euro", "-10", "EUR"), "-1.3", false)}, "1.3"},
      {"a total cost over the quantity",
       {Costed(At("Assets:Euro", "-10", "EUR"), "14", true)},
       "1.4"},
      {"a cost in another currency counts one to one",
       {Costed(At("Assets:Euro", "10", "EUR"), "9", false, "GBP")},
       "1"},
      {"a total cost of nothing counts one to one",
       {Costed(At("Assets:Euro", "0", "EUR"), "14", true)},
       "1"},
      {"neither", {At("Assets:Euro", "10", "EUR")}, "1"},
  };
  for (const Case& c : cases) {
    const Record record = Make(c.postings);
    EXPECT_EQ(RecordRowRules::LineRate(record, (*record.Postings)[0], "EUR", "$"),
              Decimal::Parse(QString::fromLatin1(c.expected)))
        << c.name;
  }
  // A line already in the row's currency counts at 1 even when it carries a price; otherwise the 2
  // here would double it.
  const Record same = Make({Priced(At("Assets:Cash", "10"), "2", false)});
  EXPECT_EQ(RecordRowRules::LineRate(same, (*same.Postings)[0], "$", "$"), Decimal::One);
}

// What a row reads of its record besides the row's own fields: the other side of a transfer,
// the accounts and categories it touches, and whether a bank row is tied to it.
TEST(RecordRowRulesTest, ARowReadsTheOtherAccountsCategoriesAndImportTagsOfItsRecord) {
  // The two postings differ in their import tag alone: one tag has text, the other is set but
  // empty, and IsLinked must tell them apart.
  Posting tagged = At("Assets:Checking", "-40");
  tagged.SetImportTag(QStringLiteral("chk-1"));
  Posting untagged_empty = At("Assets:Checking", "-40");
  untagged_empty.SetImportTag(QString());
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    QString account;
    // Empty when no posting lies outside the row's account.
    std::optional<QString> counterpart;
    QStringList transfer_accounts;
    QStringList categories;
    bool linked;
  };
  // The counterpart may be a category: a Checking row that pays for food expects Food. The
  // transfer accounts name Checking once even where two postings use it, and leave out expenses,
  // income, equity and virtual postings.
  const std::vector<Case> cases = {
      {"a transfer",
       {At("Assets:Checking", "-40"), At("Assets:Savings", "40")},
       "Checking",
       QString("Savings"),
       {"Checking", "Savings"},
       {},
       false},
      {"seen from its other side",
       {At("Assets:Checking", "-40"), At("Liabilities:Visa", "40")},
       "Visa",
       QString("Checking"),
       {"Checking", "Visa"},
       {},
       false},
      {"every posting on the row's account",
       {At("Assets:Checking", "-40"), At("Assets:Checking", "40")},
       "Checking",
       std::nullopt,
       {"Checking"},
       {},
       false},
      {"categories once each, virtual ones and equity left out",
       {tagged, At("Expenses:Food", "30"), At("Expenses:Food", "5"), At("Income:Refund", "-5"),
        Virtual("Budget:Food", "40"), At("Equity:Opening", "10")},
       "Checking",
       QString("Food"),
       {"Checking"},
       {"Food", "Refund"},
       true},
      {"an empty import tag ties nothing",
       {untagged_empty, At("Expenses:Food", "40")},
       "Checking",
       QString("Food"),
       {"Checking"},
       {"Food"},
       false},
  };
  for (const Case& c : cases) {
    // Names the case for the four checks below, which carry no message of their own.
    SCOPED_TRACE(c.name);
    const Record record = Make(c.postings);
    EXPECT_EQ(RecordRowRules::CounterpartAccount(record, c.account), c.counterpart);
    EXPECT_EQ(RecordRowRules::TransferAccounts(record), c.transfer_accounts);
    EXPECT_EQ(RecordRowRules::CategoryNames(record), c.categories);
    EXPECT_EQ(RecordRowRules::IsLinked(record), c.linked);
  }
}

// The split editor's lines: a transfer or exchange shows every real posting, a split only its
// categories; amounts turn to the line's side and an amountless posting keeps no figures.
TEST(RecordRowRulesTest, TheSplitEditorReadsItsLinesFromTheRecord) {
  Posting commented = At("Expenses:Food", "30");
  commented.SetComment(QStringLiteral("lunch"));
  // Of postings 0 to 4, the checking side and the virtual one are left out, so the lines come from
  // 1, 2 and 4. Misc still gets a line although it has no amount.
  const Record split = Make({At("Assets:Checking", "-40"), commented, At("Income:Refund", "-5"),
                             Virtual("Budget:Food", "40"), Elided("Expenses:Misc")});
  const std::vector<RecordRowRules::SplitLine> categories =
      RecordRowRules::SplitLines(split, false, "$");
  // Fatal on failure, because the checks below index into the result and would read past its end
  // if it were shorter.
  ASSERT_EQ(categories.size(), 3u);
  // Posting is the position in the record's full list, not among the lines, so a line can be
  // matched to its posting.
  EXPECT_EQ(categories[0].Posting, 1);
  EXPECT_EQ(categories[0].Memo, "lunch");
  // Category amounts are negated: 30 of food shows as -30, and the -5 of refund as 5.
  EXPECT_EQ(categories[0].Amount, Decimal::Parse(u"-30"));
  EXPECT_EQ(categories[1].AccountName, "Refund");
  EXPECT_EQ(categories[1].Amount, Decimal::Parse(u"5"));
  EXPECT_EQ(categories[2].Posting, 4);
  EXPECT_FALSE(categories[2].HasAmount);
  EXPECT_EQ(categories[2].Currency, "");

  // Both lines are accounts here, so the amounts keep the sign they have in the record.
  const Record exchange =
      Make({At("Assets:Checking", "-100", "$"), At("Assets:Euro", "90", "EUR")});
  const std::vector<RecordRowRules::SplitLine> sides =
      RecordRowRules::SplitLines(exchange, true, "$");
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[0].Amount, Decimal::Parse(u"-100"));
  EXPECT_EQ(sides[1].Currency, "EUR");
  EXPECT_EQ(sides[1].Amount, Decimal::Parse(u"90"));
  // Compared with LineRate itself, so the editor's rate can't drift away from the rule's.
  EXPECT_EQ(sides[1].Rate, RecordRowRules::LineRate(exchange, (*exchange.Postings)[1], "EUR", "$"));
  // Read as a split, the same record has no category postings, so there are no lines.
  EXPECT_TRUE(RecordRowRules::SplitLines(exchange, false, "$").empty());
}

}  // namespace record_row_rules_test
}  // namespace quintavel::testing
