/*
 * Feeds edited rows to RecordRowEditor and checks the record that ToRecord builds, or that it
 * refuses. An edit holds the backing record, the row's fields as loaded and as they are now, and
 * the indexes of the postings that gave the row its account and category, so that whatever the
 * user left alone can be given back as it was. Without a backing record the postings come from the
 * row alone. A split adds lines, each with a posting built for it and, if it was loaded, the index
 * of its source posting. LinePosting, tested last, turns one line draft into such a posting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Application/Services/RecordRowEdit.h"

namespace quintavel::testing {
namespace {

Posting At(const QString& account, const char* amount, const QString& commodity = "$") {
  return Posting{.Account = AccountPath(account),
                 .Amount = Money(Decimal::Parse(QString::fromLatin1(amount)), commodity)};
}

Record Make(std::vector<Posting> postings, const QString& payee = "Grocer") {
  Record record;
  record.Payee = payee;
  // The same day as in Fields, so a plain edit starts without a difference in its date.
  record.Date = QDate(2024, 3, 5);
  record.Id = RecordId::NewV7();
  return record.WithPostings(std::move(postings));
}

RecordRowFields Fields(const QString& account, const QString& category, const char* amount,
                       const QString& payee = "Grocer") {
  return RecordRowFields{.Date = QDate(2024, 3, 5),
                         .Payee = payee,
                         .Memo = {},
                         .Status = ClearedStatus::Uncleared,
                         .AccountName = account,
                         .CategoryName = category,
                         .Amount = Decimal::Parse(QString::fromLatin1(amount)),
                         .Currency = "$"};
}

// An edit of `record` as a plain row loaded from `account`, nothing changed yet.
RecordRowEdit PlainEdit(const Record& record, const QString& account, const QString& category,
                        const char* amount) {
  RecordRowEdit edit;
  edit.Backing = record;
  edit.Id = record.Id;
  // Row and Loaded start out equal. A test then changes Row alone, and the difference between the
  // two is the user's edit.
  edit.Row = edit.Loaded = Fields(account, category, amount);
  // The index refers to the backing record's postings, so it holds only as long as their order
  // stays the same.
  edit.LoadedPrimary = RecordRowEditor::PickPrimaryPosting(*record.Postings, account);
  for (std::size_t i = 0; i < record.Postings->size(); ++i) {
    const AccountType type = (*record.Postings)[i].Account.InferType();
    // The first expense or income posting is taken as the category. A record between two assets
    // has none, and LoadedCategory then keeps its default.
    if (type == AccountType::Expense() || type == AccountType::Income()) {
      edit.LoadedCategory = static_cast<int>(i);
      break;
    }
  }
  return edit;
}

// A source is the index of the loaded posting behind the line; a line the user added has none. The
// built posting holds the full account path, which the short account name alone does not give.
RecordRowLine Line(const QString& account, const char* amount, const Posting& built,
                   std::optional<int> source = std::nullopt, const QString& currency = "$") {
  return RecordRowLine{.AccountName = account,
                       .Amount = Decimal::Parse(QString::fromLatin1(amount)),
                       .Currency = currency,
                       .Memo = {},
                       .Source = source,
                       .Built = built};
}

TEST(RecordRowEditorTest, PicksThePostingTheRowShows) {
  const Posting checking = At("Assets:Checking", "-10");
  const Posting savings = At("Assets:Savings", "10");
  const Posting food = At("Expenses:Food", "10");
  Posting budget = At("Budget:Food", "5");
  // At builds the account without the second argument, so it is replaced here. With the flag set
  // the posting does not count as a real amount, which is why the search over budget and food
  // below gives 1 and not 0.
  budget.Account = AccountPath("Budget:Food", true);
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    std::optional<QString> account;
    int expected;
  };
  // The choice falls through in steps: the named account, then the first asset, then the first
  // real amount, then -1 for no postings. The short name Savings is enough to find Assets:Savings.
  // Cash matches nothing in food, savings, checking, so the first asset wins at index 1, although
  // checking is an asset too.
  const std::vector<Case> cases = {
      {"the named account", {checking, savings}, QString("Savings"), 1},
      {"first asset when the name is absent", {food, savings, checking}, QString("Cash"), 1},
      {"first asset without a name", {food, checking}, std::nullopt, 1},
      {"first real amount without an asset", {budget, food}, std::nullopt, 1},
      {"none", {}, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordRowEditor::PickPrimaryPosting(c.postings, c.account), c.expected) << c.name;
  }
}

TEST(RecordRowEditorTest, AnUntouchedRowGivesItsRecordBack) {
  Posting food = At("Expenses:Food", "40");
  food.SetComment(QString("weekly"));
  const Record record = Make({At("Assets:Checking", "-40"), food});
  RecordRowEdit edit = PlainEdit(record, "Checking", "Food", "-40");
  // The memo belongs to the record and not to a posting, so changing it must leave both postings
  // equal to the loaded ones, the comment "weekly" included.
  edit.Row.Memo = "new memo";
  const Record saved = RecordRowEditor(edit).ToRecord();
  EXPECT_EQ(*saved.Postings, *record.Postings);
  EXPECT_EQ(saved.Memo(), std::optional<QString>("new memo"));
  EXPECT_EQ(saved.Payee, "Grocer");
}

TEST(RecordRowEditorTest, ANewAmountMovesBothPostingsAndKeepsTheirOtherFields) {
  Posting food = At("Expenses:Food", "40");
  food.SetComment(QString("weekly"));
  Posting checking = At("Assets:Checking", "-40");
  checking.SetStatusMark(QString("*"));
  const Record record = Make({checking, food});
  RecordRowEdit edit = PlainEdit(record, "Checking", "Food", "-40");
  // The account's posting takes the new amount and the category's posting its negation, -55.10 and
  // 55.10, so the record still sums to zero. The comment and the status mark have no field in the
  // row and must come over from the loaded postings.
  edit.Row.Amount = Decimal::Parse(u"-55.10");
  const Record saved = RecordRowEditor(edit).ToRecord();
  ASSERT_EQ(saved.Postings->size(), 2u);
  EXPECT_EQ((*saved.Postings)[0].Amount->Amount, Decimal::Parse(u"-55.10"));
  EXPECT_EQ((*saved.Postings)[1].Amount->Amount, Decimal::Parse(u"55.10"));
  EXPECT_EQ((*saved.Postings)[1].Account, AccountPath("Expenses:Food"));
  EXPECT_EQ((*saved.Postings)[1].Comment(), std::optional<QString>("weekly"));
  EXPECT_EQ((*saved.Postings)[0].StatusMark(), std::optional<QString>("*"));
}

TEST(RecordRowEditorTest, EditsThatWouldLoseWhatTheRowCannotShowAreRefused) {
  Posting priced = At("Expenses:Food", "40");
  priced.SetPrice(PostingPrice{.Amount = Money(Decimal(2), "EUR"), .IsTotal = false});
  Posting asserted = At("Assets:Checking", "-40");
  asserted.SetBalanceAssertion(QString("= $100"));
  struct Case {
    const char* name;
    Record record;
    bool change_category;
  };
  // The first three cases change the amount from -40 to -41. With a third posting nothing says
  // which category takes the extra 1, and a price or a balance assertion was stated for the old
  // amount. The last case names a category although both postings are assets, so there is no
  // category posting to change.
  const std::vector<Case> cases = {
      {"a third posting",
       Make({At("Assets:Checking", "-40"), At("Expenses:Food", "30"), At("Expenses:Fun", "10")}),
       false},
      {"a price", Make({At("Assets:Checking", "-40"), priced}), false},
      {"a balance assertion", Make({asserted, At("Expenses:Food", "40")}), false},
      {"no category posting", Make({At("Assets:Checking", "-40"), At("Assets:Cash", "40")}), true},
  };
  for (const Case& c : cases) {
    // The category is loaded as empty in each case, so only the last case, which sets Food, counts
    // as a category change.
    RecordRowEdit edit = PlainEdit(c.record, "Checking", "", "-40");
    if (c.change_category) {
      edit.Row.CategoryName = "Food";
    } else {
      edit.Row.Amount = Decimal(-41);
    }
    EXPECT_THROW(RecordRowEditor(edit).ToRecord(), RecordEditRefusedException) << c.name;
  }
}

TEST(RecordRowEditorTest, ATypedPayeeOrMemoIsWrittenSoThatTheJournalReadsItWhole) {
  // On a header line hledger and ledger end the payee at a ";" (a comment) and at a "|".
  struct Case {
    const char* name;
    QString payee;
    QString memo;
    QString written_payee;
    std::optional<QString> written_memo;
  };
  const std::vector<Case> cases = {
      {"a semicolon in the payee", "Corner Shop; Downtown", "", "Corner Shop, Downtown",
       std::nullopt},
      {"a bar in the payee", "Shop | Branch 4", "", "Shop / Branch 4", std::nullopt},
      {"a semicolon in the memo", "Grocer", "weekly; card", "Grocer", QString("weekly, card")},
      {"plain text", "Grocer", "weekly", "Grocer", QString("weekly")},
  };
  // The category posting comes first here, so the row's own posting is at index 1 and the category
  // at index 0.
  const Record record = Make({At("Expenses:Food", "12"), At("Assets:Checking", "-12")});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each text is tried twice, as an edit of a loaded record and below as a new row without a
    // backing record, because typed text must be written the same way on both paths.
    RecordRowEdit edit = PlainEdit(record, "Checking", "Food", "-12");
    edit.Row.Payee = test.payee;
    edit.Row.Memo = test.memo;
    const Record edited = RecordRowEditor(edit).ToRecord();
    EXPECT_EQ(edited.Payee, test.written_payee);
    // A missing memo and an empty one compare as equal here, so the cases without a memo accept
    // either.
    EXPECT_EQ(edited.Memo().value_or(QString()), test.written_memo.value_or(QString()));

    RecordRowEdit added;
    added.Id = RecordId::NewV7();
    added.Row = Fields("Checking", "Food", "-12", test.payee);
    added.Row.Memo = test.memo;
    const Record built = RecordRowEditor(added).ToRecord();
    EXPECT_EQ(built.Payee, test.written_payee);
    EXPECT_EQ(built.Memo().value_or(QString()), test.written_memo.value_or(QString()));
  }

  // A payee the file already holds is written back as it stands when only the amount changes.
  const Record stored =
      Make({At("Expenses:Food", "12"), At("Assets:Checking", "-12")}, "Corner Shop; Downtown");
  RecordRowEdit edit = PlainEdit(stored, "Checking", "Food", "-12");
  // PlainEdit loads the payee as "Grocer", so both sides are set to the stored text to mark it as
  // unchanged. Replacing the semicolon here would rewrite text the user never touched.
  edit.Row.Payee = edit.Loaded.Payee = stored.Payee;
  edit.Row.Amount = Decimal::Parse(QStringLiteral("-13"));
  EXPECT_EQ(RecordRowEditor(edit).ToRecord().Payee, "Corner Shop; Downtown");
}

TEST(RecordRowEditorTest, APayeeNamingAnAccountMakesATransfer) {
  const Record record = Make({At("Assets:Checking", "-40"), At("Expenses:Food", "40")});
  RecordRowEdit edit = PlainEdit(record, "Checking", "Food", "-40");
  edit.Row.Payee = "Savings";
  edit.NamedTransferAccount = "Savings";
  // The row holds just a short name, and the lookup supplies the full path. The nested
  // Assets:Bank:Savings shows that the path comes from here and is not put together from the name.
  edit.FindAccountPath = [](const QString& name) -> std::optional<AccountPath> {
    if (name == "Savings") return AccountPath("Assets:Bank:Savings");
    return std::nullopt;
  };
  const Record saved = RecordRowEditor(edit).ToRecord();
  ASSERT_EQ(saved.Postings->size(), 2u);
  // The former category posting becomes the other side of the transfer and keeps its 40. Checking
  // has -40, so the money leaves the row's account, and the payee reads "Transfer To:".
  EXPECT_EQ((*saved.Postings)[1].Account, AccountPath("Assets:Bank:Savings"));
  EXPECT_EQ((*saved.Postings)[1].Amount->Amount, Decimal(40));
  EXPECT_TRUE(saved.Payee.startsWith("Transfer To:")) << saved.Payee.toStdString();
}

TEST(RecordRowEditorTest, ASplitKeepsItsUntouchedLinesAndRewritesTheEditedOnes) {
  Posting fun = At("Expenses:Fun", "10");
  fun.SetComment(QString("kept"));
  Posting budget = At("Budget", "1");
  budget.Account = AccountPath("Budget", true);
  const Record record =
      Make({At("Assets:Checking", "-40"), At("Expenses:Food", "30"), fun, budget});
  RecordRowEdit edit = PlainEdit(record, "Checking", "Split", "-40");
  edit.LoadedIsSplit = edit.IsSplit = true;
  // Postings 1 and 2 are the ones the split showed when it was loaded. A source listed here that
  // no line names any more counts as removed. Posting 3, the budget one, is not listed and has no
  // line, so it must survive as it is.
  edit.LoadedLineSources = {1, 2};
  // A category line shows its posting's amount negated.
  RecordRowLine kept = Line(fun.Account.DisplayName(), "-10", At("Expenses:Fun", "10"), 2);
  // The memo repeats the loaded comment and -10 is the loaded 10 negated, so this line is
  // unchanged. Its built posting has no comment, so the result must be the loaded posting itself
  // and not the built one.
  kept.Memo = "kept";
  // In order: Food raised from 30 to 35, the untouched line, a new line without a source, and the
  // blank line with a zero amount, which adds no posting. The categories now sum to 35 + 10 + 1 =
  // 46, which the row's -46 balances; the budget posting stays outside this sum.
  edit.Lines = {Line("Food", "35", At("Expenses:Food", "35"), 1), kept,
                Line("Gifts", "1", At("Expenses:Gifts", "1")), Line("", "0", At("Expenses", "0"))};
  // The row's own posting follows the row's amount.
  edit.Row.Amount = Decimal(-46);
  const Record saved = RecordRowEditor(edit).ToRecord();
  const PostingSpan& postings = *saved.Postings;
  // Four loaded postings and the new one. Loaded postings keep their places, and the new one goes
  // to the end, after the budget posting.
  ASSERT_EQ(postings.size(), 5u);
  EXPECT_EQ(postings[0].Amount->Amount, Decimal(-46));
  EXPECT_EQ(postings[1].Amount->Amount, Decimal(35));
  EXPECT_EQ(postings[2], fun);
  EXPECT_EQ(postings[3], (*record.Postings)[3]);
  EXPECT_EQ(postings[4].Account, AccountPath("Expenses:Gifts"));
}

TEST(RecordRowEditorTest, ARemovedSplitLineDropsItsPostingOnly) {
  const Record record =
      Make({At("Assets:Checking", "-40"), At("Expenses:Food", "30"), At("Expenses:Fun", "10")});
  RecordRowEdit edit = PlainEdit(record, "Checking", "Split", "-40");
  edit.LoadedIsSplit = edit.IsSplit = true;
  edit.LoadedLineSources = {1, 2};
  // No line names source 2, so the posting for Fun is dropped. The new Gifts line takes over its
  // 10, which keeps -40 + 30 + 10 at zero without a change to the row's own amount.
  edit.Lines = {Line((*record.Postings)[1].Account.DisplayName(), "30", (*record.Postings)[1], 1),
                Line("Gifts", "10", At("Expenses:Gifts", "10"))};
  const Record saved = RecordRowEditor(edit).ToRecord();
  ASSERT_EQ(saved.Postings->size(), 3u);
  EXPECT_EQ((*saved.Postings)[1], (*record.Postings)[1]);
  EXPECT_EQ((*saved.Postings)[2].Account, AccountPath("Expenses:Gifts"));
}

TEST(RecordRowEditorTest, ANewExchangeFreezesItsRateAsATotalPrice) {
  RecordRowEdit edit;
  edit.Id = RecordId::NewV7();
  edit.Row = Fields("Checking", "Exchange", "-100", "Exchange");
  edit.IsSplit = true;
  // In this mode the lines name accounts and their amounts are taken as they stand, so -100 and 90
  // keep their signs, unlike those of category lines.
  edit.Balance = true;
  edit.Lines = {Line("Checking", "-100", At("Assets:Checking", "-100")),
                Line("Euro", "90", At("Assets:Euro", "90", "EUR"), std::nullopt, "EUR")};
  const Record saved = RecordRowEditor(edit).ToRecord();
  ASSERT_EQ(saved.Postings->size(), 2u);
  // The paying side carries what it bought: -100 $ @@ 90 EUR.
  ASSERT_TRUE((*saved.Postings)[0].Price());
  // One side alone carries the price; a price on both would state the same exchange twice.
  EXPECT_FALSE((*saved.Postings)[1].Price());
  EXPECT_TRUE((*saved.Postings)[0].Price()->IsTotal);
  // The price is the whole positive 90 EUR and not the rate of 0.9 per unit, so no rounding of a
  // rate can unbalance the record.
  EXPECT_EQ((*saved.Postings)[0].Price()->Amount.Amount, Decimal(90));
  EXPECT_EQ((*saved.Postings)[0].Price()->Amount.Commodity.Symbol, "EUR");
}

TEST(RecordRowEditorTest, ANewPlainRowGetsItsAccountAndCategory) {
  RecordRowEdit edit;
  edit.Id = RecordId::NewV7();
  // With no account named, the new record falls back to Assets:Checking. No account lookup is set
  // on this edit, so the names must resolve without one.
  edit.Row = Fields("", "Food", "-12.5");
  const Record saved = RecordRowEditor(edit).ToRecord();
  ASSERT_EQ(saved.Postings->size(), 2u);
  EXPECT_EQ((*saved.Postings)[0].Account, AccountPath("Assets:Checking"));
  EXPECT_EQ((*saved.Postings)[0].Amount->Amount, Decimal::Parse(u"-12.5"));
  EXPECT_EQ((*saved.Postings)[1].Account.InferType(), AccountType::Expense());
  EXPECT_EQ((*saved.Postings)[1].Amount->Amount, Decimal::Parse(u"12.5"));
  // The new record takes the id given in the edit instead of making one of its own.
  EXPECT_EQ(saved.Id, edit.Id);
}

// A loaded posting with what a split line never shows: a price, an import tag, a comment.
Posting TaggedGroceries() {
  Posting posting = At("Expenses:Food:Groceries", "50", "USD");
  posting.SetPrice(PostingPrice{Money(Decimal(40), Commodity(QStringLiteral("EUR"))), true});
  posting.SetImportTag(QStringLiteral("bank-123"));
  posting.SetComment(QStringLiteral("weekly"));
  return posting;
}

// Puts a name under Assets. LinePosting uses it for the account a balance line names, so a
// category line that wrongly went through it would show up under Assets.
AccountPath ToAssets(const QString& name) { return AccountPath(QStringLiteral("Assets:") + name); }

TEST(RecordRowEditorTest, ASplitLineBecomesThePostingItsModeAndSourceGive) {
  struct Case {
    const char* name;
    // The input: the draft of the line, whether the split is in balance mode, and the root for a
    // typed category. The account, amount, commodity and comment after them are what the posting
    // must hold.
    SplitLineDraft line;
    bool balance;
    QString root;
    QString account;
    Decimal amount;
    QString commodity;
    std::optional<QString> comment;
  };
  const Posting source = TaggedGroceries();
  // The name the line shows for the loaded posting's account.
  const QString shown = source.Account.DisplayName();
  // A category amount is negated, so -12 gives 12 and, under the income root, 1000 gives -1000; a
  // balance amount stays as it is. A loaded line with an unchanged name keeps its category account
  // and is negated even in balance mode, so -60 gives 60. A "$" on the line counts as the loaded
  // USD, while EUR is a real change of currency. An empty or blank memo leaves no comment, even
  // where the loaded posting had "weekly".
  const std::vector<Case> cases = {
      {"a new category line is an expense, its amount negated",
       {"Dining", "lunch", Decimal(-12), "$", std::nullopt},
       false,
       "Expenses",
       "Expenses:Dining",
       Decimal(12),
       "$",
       QString("lunch")},
      {"an income root makes a typed category an income one",
       {"Salary", "", Decimal(1000), "$", std::nullopt},
       false,
       "income",
       "Income:Salary",
       Decimal(-1000),
       "$",
       std::nullopt},
      {"a balance line names an account, its amount as it stands",
       {"Savings", "  ", Decimal(-20), "EUR", std::nullopt},
       true,
       "Expenses",
       "Assets:Savings",
       Decimal(-20),
       "EUR",
       std::nullopt},
      {"a loaded line keeps its account while the name is the same",
       {shown, "", Decimal(-60), "$", source},
       true,
       "Expenses",
       "Expenses:Food:Groceries",
       Decimal(60),
       "USD",
       std::nullopt},
      {"a renamed loaded line takes the new category",
       {"food:snacks", "treat", Decimal(-5), "USD", source},
       false,
       "Expenses",
       "Expenses:food:snacks",
       Decimal(5),
       "USD",
       QString("treat")},
      {"another currency the user chose is the one saved",
       {shown, "", Decimal(-5), "EUR", source},
       false,
       "Expenses",
       "Expenses:Food:Groceries",
       Decimal(5),
       "EUR",
       std::nullopt},
      {"a line showing no currency keeps the loaded one",
       {shown, "", Decimal(-5), "", source},
       false,
       "Expenses",
       "Expenses:Food:Groceries",
       Decimal(5),
       "USD",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Posting posting = RecordRowEditor::LinePosting(c.line, c.balance, c.root, ToAssets);
    EXPECT_EQ(posting.Account, AccountPath(c.account));
    EXPECT_EQ(posting.Amount, Money(c.amount, Commodity(c.commodity)));
    EXPECT_EQ(posting.Comment(), c.comment);
    if (c.line.Source) {
      // What the line never shows stays with the posting, renamed or not.
      EXPECT_EQ(posting.ImportTag(), QStringLiteral("bank-123"));
      EXPECT_EQ(posting.Price(), c.line.Source->Price());
    } else {
      // A new line has no loaded posting behind it, so it must not carry an import tag.
      EXPECT_FALSE(posting.ImportTag().has_value());
    }
  }
}

}  // namespace
}  // namespace quintavel::testing
