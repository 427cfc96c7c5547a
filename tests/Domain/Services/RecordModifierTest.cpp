/*
 * Holds the rule actions of RecordModifier to one contract: an action answers a changed copy, or
 * nothing when the record would stay as it is. SetCategory, SetAccount and AddTag are called
 * directly first, then through ApplyAction, which picks the change by action type, and last
 * through ApplyActions, which feeds the result of one action into the next. Changed copies are
 * checked twice over, for the part that should differ and, with ExpectKeptHeader, for the parts
 * that must not.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/Services/RecordModifier.h"

namespace quintavel {
namespace record_modifier_test {

// The functions here have external linkage, so the named namespace is what keeps them apart from
// helpers of the same name and signature in other tests of the program.
Posting MakePosting(const QString& account, std::optional<QString> amount = std::nullopt) {
  Posting posting;
  posting.Account = AccountPath(account);
  if (amount) posting.Amount = Money(Decimal::Parse(*amount), "$");
  return posting;
}

// A written record: it has a content id, a source location and tags, which every copy keeps.
Record MakeRecord(std::vector<Posting> postings, std::optional<QString> comment = std::nullopt) {
  Record record;
  // The header fields get values unlike those of a blank record. A modifier that built a new
  // record and forgot to carry one over would then fail in ExpectKeptHeader.
  record.Id = RecordId::FromContent("2024-03-01 Shop");
  record.Date = QDate(2024, 3, 1);
  record.Payee = "Shop";
  record.SetMemo("weekly");
  record.SetComment(std::move(comment));
  record.Source = SourceLocation{"main.journal", 120, 7, 80};
  // WithOtherTags answers the record with the tags, so the result has to be assigned back or the
  // tags would be lost.
  record = record.WithOtherTags(std::vector<Tag>{{"trip", "rome"}});
  return record.WithPostings(std::move(postings));
}

// Keeps the order of the postings and the brackets of virtual accounts, so a comparison also
// notices a reordered posting or one that changed its kind.
QStringList AccountsOf(const Record& record) {
  QStringList accounts;
  for (const Posting& posting : *record.Postings) accounts << posting.Account.ToString();
  return accounts;
}

// Payee, comment, status and postings are left out because they are what the actions change; each
// test checks those itself. The checks are not fatal, so one run reports every field that differs.
void ExpectKeptHeader(const Record& changed, const Record& original) {
  EXPECT_EQ(changed.Id, original.Id);
  EXPECT_EQ(changed.Date, original.Date);
  EXPECT_EQ(changed.Memo(), original.Memo());
  EXPECT_EQ(changed.Source, original.Source);
  EXPECT_EQ(changed.OtherTags(), original.OtherTags());  // the same list
  EXPECT_EQ(changed.Attachments(), original.Attachments());
}

TEST(RecordModifierTest, SetCategoryMovesExpenseAndBudgetPostingsTogether) {
  // The posting is given a comment, an import tag, the inferred mark and a price so that the
  // comparison of whole postings further down notices if the move drops one of them.
  Posting food = MakePosting("Expenses:Food", "12.50");
  food.SetComment("lunch");
  food.SetImportTag("bank-1");
  food.SetInferred(true);
  food.SetPrice(PostingPrice{Money(Decimal::Parse(u"1.1"), "EUR"), false});
  const Record record = MakeRecord(
      {food, MakePosting("Assets:Checking", "-12.50"), MakePosting("[Budget:Food]", "-12.50")});

  const std::optional<Record> changed = RecordModifier::SetCategory(record, "Groceries");

  // Stops the test when nothing was answered, because the lines below dereference the optional.
  ASSERT_TRUE(changed);
  EXPECT_EQ(AccountsOf(*changed),
            QStringList({"Expenses:Groceries", "Assets:Checking", "[Budget:Groceries]"}));
  // The expected posting is a copy of the original with only its account replaced, so every other
  // field is compared without being listed.
  Posting moved = food;
  moved.Account = AccountPath("Expenses:Groceries");
  EXPECT_EQ((*changed->Postings)[0], moved);  // only the account replaced
  EXPECT_EQ((*changed->Postings)[1], (*record.Postings)[1]);
  EXPECT_EQ((*changed->Postings)[2].Amount, (*record.Postings)[2].Amount);
  ExpectKeptHeader(*changed, record);
  // The original is untouched.
  EXPECT_EQ(AccountsOf(record), QStringList({"Expenses:Food", "Assets:Checking", "[Budget:Food]"}));
}

// hledger rules send money to any account: one outside Expenses keeps its own root.
TEST(RecordModifierTest, SetCategoryToAnAccountOfAnotherRootKeepsThatRoot) {
  const Record record = MakeRecord(
      {MakePosting("Expenses:Uncategorized", "50"), MakePosting("Assets:Checking", "-50")});
  struct Case {
    const char* target;
    const char* account;
  };
  // A known root is recognised in any case and needs something below it: "assets:bank:savings" is
  // used as written, while "assets" alone is an ordinary category name and becomes
  // "Expenses:assets". "Dining" has no root and goes under Expenses in the same way.
  for (const Case& c :
       {Case{"assets:bank:savings", "assets:bank:savings"},
        Case{"Liabilities:Visa", "Liabilities:Visa"}, Case{"Equity:Transfers", "Equity:Transfers"},
        Case{"revenues:refunds", "revenues:refunds"}, Case{"Dining", "Expenses:Dining"},
        Case{"assets", "Expenses:assets"}}) {
    const std::optional<Record> changed = RecordModifier::SetCategory(record, c.target);
    ASSERT_TRUE(changed) << c.target;
    EXPECT_EQ(AccountsOf(*changed), QStringList({c.account, "Assets:Checking"})) << c.target;
  }
}

TEST(RecordModifierTest, SetCategoryTargetsEachKindOfPosting) {
  struct Case {
    const char* name;
    QStringList accounts;
    std::optional<QStringList> expected;  // nothing when the record stays as it is
  };
  // Root and brackets together decide what moves. "[Budget:Food]" follows the category but the
  // real "Budget:Food" stays, and income turns into an expense account, real or virtual as it was.
  // Two postings that end up on the same account stay two postings. One posting that differs is
  // enough for a copy to be answered.
  const Case cases[] = {
      {"income is moved to the expense side",
       {"Income:Salary", "Assets:Bank"},
       QStringList{"Expenses:Groceries", "Assets:Bank"}},
      {"virtual expense and income",
       {"[Expenses:Food]", "[Income:Gift]", "[Budget:Food]"},
       QStringList{"[Expenses:Groceries]", "[Expenses:Groceries]", "[Budget:Groceries]"}},
      {"real budget, equity, liabilities and unknown roots stay",
       {"Budget:Food", "Equity:Opening", "Liabilities:Card", "Misc:Thing", "[Assets:Bank]"},
       std::nullopt},
      {"already in the category", {"Expenses:Groceries", "[Budget:Groceries]"}, std::nullopt},
      {"partly in the category",
       {"Expenses:Groceries", "[Budget:Food]"},
       QStringList{"Expenses:Groceries", "[Budget:Groceries]"}},
      {"no postings", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Posting> postings;
    // Only the accounts matter here, so each posting gets the amount 1 and the records do not
    // balance.
    for (const QString& account : c.accounts) postings.push_back(MakePosting(account, "1"));
    const std::optional<Record> changed =
        RecordModifier::SetCategory(MakeRecord(postings), "Groceries");
    // Once both sides agree on whether there is a value, a changed record guarantees that the
    // expected list can be dereferenced too.
    ASSERT_EQ(changed.has_value(), c.expected.has_value());
    if (changed) {
      EXPECT_EQ(AccountsOf(*changed), *c.expected);
    }
  }
  // The expense side follows the category path rules; blank goes to "Uncategorized".
  const std::optional<Record> blank =
      RecordModifier::SetCategory(MakeRecord({MakePosting("Expenses:Food", "1")}), "");
  ASSERT_TRUE(blank);
  EXPECT_EQ(AccountsOf(*blank), QStringList({"Expenses:Uncategorized"}));
}

TEST(RecordModifierTest, SetAccountMovesRealAssetAndLiabilityPostings) {
  struct Case {
    const char* name;
    QStringList accounts;
    std::optional<QStringList> expected;
  };
  // Only real postings under Assets or Liabilities move, the ones SetCategory leaves alone. Both
  // sides of a transfer qualify, so both land on the new account and are not merged into one. A
  // virtual "[Assets:Bank]" stays where it is.
  const Case cases[] = {
      {"spending from a bank",
       {"Expenses:Food", "Assets:Bank"},
       QStringList{"Expenses:Food", "Assets:Checking"}},
      {"both sides of a transfer",
       {"Assets:Savings", "Assets:Bank"},
       QStringList{"Assets:Checking", "Assets:Checking"}},
      {"credit card",
       {"Liabilities:CreditCard:Visa", "Expenses:Food"},
       QStringList{"Assets:Checking", "Expenses:Food"}},
      {"virtual, tracking and equity postings stay",
       {"[Assets:Bank]", "Tracking:Loan", "Equity:Opening", "Expenses:Food"},
       std::nullopt},
      {"already there", {"Assets:Checking", "Expenses:Food"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Posting> postings;
    for (const QString& account : c.accounts) postings.push_back(MakePosting(account, "1"));
    const Record record = MakeRecord(postings);
    const std::optional<Record> changed = RecordModifier::SetAccount(record, "Assets:Checking");
    ASSERT_EQ(changed.has_value(), c.expected.has_value());
    if (changed) {
      EXPECT_EQ(AccountsOf(*changed), *c.expected);
      ExpectKeptHeader(*changed, record);
    }
  }
}

TEST(RecordModifierTest, AddTagAppendsToTheCommentOnce) {
  struct Case {
    std::optional<QString> comment;
    QString tag;
    std::optional<QString> expected;  // nothing when unchanged
  };
  // The tag is looked for as plain text within the comment, with its case: "not-reviewed-yet"
  // contains "reviewed" and stays, "Reviewed" does not and becomes "Reviewed, reviewed". An absent
  // or empty comment yields the tag alone, without a leading comma.
  const Case cases[] = {
      {"note", "reviewed", "note, reviewed"},
      {"note, reviewed", "reviewed", std::nullopt},
      {std::nullopt, "reviewed", "reviewed"},
      {"", "reviewed", "reviewed"},
      {"not-reviewed-yet", "reviewed", std::nullopt},  // contained as text
      {"Reviewed", "reviewed", "Reviewed, reviewed"},  // case-sensitive
      {"note", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment.value_or("<none>").toStdString() + " + " + c.tag.toStdString());
    const Record record = MakeRecord({MakePosting("Expenses:Food", "1")}, c.comment);
    const std::optional<Record> changed = RecordModifier::AddTag(record, c.tag);
    ASSERT_EQ(changed.has_value(), c.expected.has_value());
    if (!changed) continue;
    EXPECT_EQ(changed->Comment(), c.expected);
    EXPECT_EQ(changed->Postings, record.Postings);
    ExpectKeptHeader(*changed, record);
    // The result now contains the tag, so the same rule run again must answer nothing. Otherwise
    // the comment would grow with each run.
    EXPECT_FALSE(RecordModifier::AddTag(*changed, c.tag)) << "applied twice";
  }
}

TEST(RecordModifierTest, SingleActionsChangeOnlyWhatDiffers) {
  Record record = MakeRecord({MakePosting("Expenses:Food", "1"), MakePosting("Assets:Bank", "-1")});

  const std::optional<Record> renamed =
      RecordModifier::ApplyAction(record, {RuleActionType::RenamePayee, "Market"});
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->Payee, "Market");
  EXPECT_EQ(renamed->Postings, record.Postings);
  ExpectKeptHeader(*renamed, record);
  // The payee is compared exactly. The same name is no change, but the next line shows that a
  // different case is one.
  EXPECT_FALSE(RecordModifier::ApplyAction(record, {RuleActionType::RenamePayee, "Shop"}));
  EXPECT_TRUE(RecordModifier::ApplyAction(record, {RuleActionType::RenamePayee, "shop"}));

  const std::optional<Record> cleared =
      RecordModifier::ApplyAction(record, {RuleActionType::Clear, std::nullopt});
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->Status, ClearedStatus::Cleared);
  ExpectKeptHeader(*cleared, record);
  // Changing the record here does not touch the cleared copy made above. Pending counts as not
  // cleared, so Clear still has work to do, and the value it is given plays no part.
  record.Status = ClearedStatus::Pending;
  EXPECT_TRUE(RecordModifier::ApplyAction(record, {RuleActionType::Clear, "ignored"}));
  EXPECT_FALSE(RecordModifier::ApplyAction(*cleared, {RuleActionType::Clear, std::nullopt}));

  EXPECT_EQ(AccountsOf(*RecordModifier::ApplyAction(record, {RuleActionType::SetCategory, "Fun"})),
            QStringList({"Expenses:Fun", "Assets:Bank"}));
  EXPECT_EQ(
      AccountsOf(*RecordModifier::ApplyAction(record, {RuleActionType::SetAccount, "Assets:Cash"})),
      QStringList({"Expenses:Food", "Assets:Cash"}));
  EXPECT_EQ(RecordModifier::ApplyAction(record, {RuleActionType::AddTag, "x"})->Comment(), "x");

  // A hand-edited file may leave the value out: nothing changes.
  for (RuleActionType type : {RuleActionType::RenamePayee, RuleActionType::SetCategory,
                              RuleActionType::SetAccount, RuleActionType::AddTag}) {
    SCOPED_TRACE(RuleActionTypeName(type).toStdString());
    // A missing value is not the same as an empty one: SetCategory called with an empty text moves
    // the expense to "Uncategorized", while an action without a value leaves the record alone.
    EXPECT_FALSE(RecordModifier::ApplyAction(record, {type, std::nullopt}));
  }
}

TEST(RecordModifierTest, ApplyActionsRunsInOrderAndAnswersNothingWhenNothingChanged) {
  Record cleared =
      MakeRecord({MakePosting("Expenses:Food", "1"), MakePosting("Assets:Bank", "-1")});
  cleared.Status = ClearedStatus::Cleared;

  // Neither action has an effect, since the record is already cleared and its payee is already
  // "Shop". A list of such actions has to answer the same as an empty list.
  const std::vector<RuleAction> no_ops = {{RuleActionType::Clear, std::nullopt},
                                          {RuleActionType::RenamePayee, "Shop"}};
  EXPECT_FALSE(RecordModifier::ApplyActions(cleared, no_ops));
  EXPECT_FALSE(RecordModifier::ApplyActions(cleared, {}));

  // Each action sees what the ones before it made.
  const std::vector<RuleAction> actions = {{RuleActionType::SetCategory, "Groceries"},
                                           {RuleActionType::AddTag, "auto"},
                                           {RuleActionType::SetCategory, "Groceries"},
                                           {RuleActionType::AddTag, "auto"},
                                           {RuleActionType::RenamePayee, "Market"}};
  const std::optional<Record> changed = RecordModifier::ApplyActions(cleared, actions);
  ASSERT_TRUE(changed);
  EXPECT_EQ(AccountsOf(*changed), QStringList({"Expenses:Groceries", "Assets:Bank"}));
  // "auto" and not "auto, auto": the second AddTag looked at the comment the first one had
  // written, not at that of the original record.
  EXPECT_EQ(changed->Comment(), "auto");
  EXPECT_EQ(changed->Payee, "Market");
  ExpectKeptHeader(*changed, cleared);

  // A later action undoing an earlier one still counts as a change.
  const std::vector<RuleAction> there_and_back = {{RuleActionType::RenamePayee, "Market"},
                                                  {RuleActionType::RenamePayee, "Shop"}};
  const std::optional<Record> round_trip = RecordModifier::ApplyActions(cleared, there_and_back);
  ASSERT_TRUE(round_trip);
  // The payee is back where it began, yet a record is answered: a change is noticed action by
  // action, not by comparing the last record with the first.
  EXPECT_EQ(round_trip->Payee, "Shop");
}

}  // namespace record_modifier_test
}  // namespace quintavel
