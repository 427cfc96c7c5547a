/*
 * Loads small journals, opens register rows over their records, edits the rows as a user would and
 * checks the record that ToRecord() rebuilds or the text written back to the file. Load() reads
 * the journal and Reload() gathers accounts and records into lists that a RecordContext shares
 * with the rows, so a row can be made only after Load(). A write changes the file but not those
 * lists, which keep the records as first read until the next Reload(). The recurring demand is
 * that an edit changes the part the user touched and leaves the rest of the record as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Application/Services/RecordRowEdit.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Demo/FileDemoJournalService.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Register/RecordContext.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"
#include "Ui/ViewModels/Register/RegisterJournal.h"

namespace quintavel::testing {
namespace record_row_view_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One record of each shape the register shows.
constexpr char kShapes[] =
    "account Assets:Checking\n"
    "account Assets:Savings\n"
    "account Liabilities:CreditCard:Visa\n"
    "account Liabilities:Loan\n"
    "account Tracking:House\n"
    "\n"
    "2026-03-01 Grocer\n"
    "    Assets:Checking    $-42.10\n"
    "    Expenses:Food    $42.10\n"
    "\n"
    "2026-03-02 Elided\n"
    "    Assets:Checking\n"
    "    Expenses:Food    $42.10\n"
    "\n"
    "2026-03-03 Move money\n"
    "    Assets:Checking    $-100.00\n"
    "    Assets:Savings    $100.00\n"
    "\n"
    "2026-03-04 Card bill\n"
    "    Assets:Checking    $-50.00\n"
    "    Liabilities:CreditCard:Visa    $50.00\n"
    "\n"
    "2026-03-05 Market\n"
    "    Assets:Checking    $-50.00\n"
    "    Expenses:Food    $30.00\n"
    "    Expenses:Household    $20.00\n"
    "\n"
    "2026-03-06 Swap\n"
    "    Assets:Checking    $-10.00\n"
    "    Equity:Conversion    $5.00\n"
    "    Equity:Trading    $5.00\n"
    "\n"
    "2026-03-07 Valuation\n"
    "    Tracking:House    $900.00\n"
    "    Equity:Adjustment    $-900.00\n"
    "\n"
    "2026-03-08 Mixed\n"
    "    Assets:Checking    $-60.00\n"
    "    Assets:Savings    $10.00\n"
    "    Expenses:Food    $50.00\n";

// Records as people write them, across currencies, prices, costs, comments and tags: every
// record must come back unchanged from a row that changed nothing but its memo.
constexpr char kMultiCurrency[] =
    "commodity $1,000.00\n"
    "commodity 1.000,00 EUR\n"
    "account Assets:Checking\n"
    "account Assets:Euro Account\n"
    "account Assets:Broker\n"
    "\n"
    "2026-01-05 * Paris hotel  ; trip:paris\n"
    "    Expenses:Travel        100,00 EUR @@ $110.00  ; booked online\n"
    "    Assets:Checking          $-110.00\n"
    "\n"
    "2026-01-06 ! Exchange office | cash for the trip\n"
    "    Assets:Euro Account    200,00 EUR @ $1.10\n"
    "    Assets:Checking\n"
    "\n"
    "2026-01-07 Broker\n"
    "    Assets:Broker               10 AAPL {$150.00}\n"
    "    Assets:Checking          $-1,500.00  ; import:abc123\n"
    "\n"
    "2026-01-08 Salary  ; attachment:payslip.pdf\n"
    "    ; paid early\n"
    "    Assets:Checking           $2,000.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-01-09 Dinner\n"
    "    Assets:Euro Account       -45,50 EUR\n"
    "    Expenses:Food              45,50 EUR\n"
    "    [Budget:Food]             -45,50 EUR\n"
    "    [Assets:Euro Account]      45,50 EUR\n"
    "\n"
    "2026-01-10 Refill\n"
    "    Assets:Cash                 $-60.00 = $-60.00\n"
    "    Expenses:Car\n";

// Runs of blanks as one: the journal's column alignment is not what these tests look at.
QString Squeeze(QString text) {
  // Matches blanks only, so line breaks survive, and the indent of a posting shrinks to one blank,
  // as the expected texts have it.
  static const QRegularExpression kBlanks(QStringLiteral(" +"));
  return text.replace(kBlanks, QStringLiteral(" "));
}

// A record's postings as "account amount commodity [@@ price]".
QStringList PostingTexts(const Record& record) {
  QStringList texts;
  for (const Posting& posting : *record.Postings) {
    QString text = posting.Account.ToString();
    // An elided posting has no amount and is listed by its account alone.
    if (posting.Amount) {
      text += u' ' + posting.Amount->Amount.ToFixed(2, MidpointRounding::AwayFromZero) + u' ' +
              posting.Amount->Commodity.Symbol;
    }
    // A total price is marked "@@" and a price for each unit "@", so a mix-up between the two
    // shows in the text.
    if (posting.Price()) {
      text += (posting.Price()->IsTotal ? QStringLiteral(" @@ ") : QStringLiteral(" @ ")) +
              posting.Price()->Amount.Amount.ToFixed(2, MidpointRounding::AwayFromZero) + u' ' +
              posting.Price()->Amount.Commodity.Symbol;
    }
    texts.append(text);
  }
  return texts;
}

// Amounts and dates are typed as text in these tests, so the locale is fixed to the United States
// for the length of each one and then restored.
class RecordRowViewModelTest : public ::testing::Test {
 protected:
  RecordRowViewModelTest() : saved_locale_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  ~RecordRowViewModelTest() override { QLocale::setDefault(saved_locale_); }

  // Loads the journal and a context over its accounts and records.
  void Load(const QByteArray& text) {
    // The assertion leaves only this helper when it fails; the calling test goes on.
    ASSERT_TRUE(journal_.Load(text));
    Reload();
  }
  // Builds new lists and a new context. Rows made earlier keep the context they were given, so
  // tests that need current data make their rows afterwards.
  void Reload() {
    auto lists = std::make_shared<RegisterLists>();
    lists->Accounts = WaitFor(journal_.Accounts()->GetAllAsync());
    lists->Records = std::make_shared<const RecordList>(journal_.AllRecords());
    lists_ = lists;
    // The context holds the same lists_ object as the fixture, so a test can change that object's
    // contents and have existing contexts see it. The callback supplies the two category names.
    context_ = std::make_shared<RecordContext>(lists_, [] {
      return QStringList{QStringLiteral("Food"), QStringLiteral("Household")};
    });
  }
  // The reference points into the current record list, so it must not be used after a Reload() has
  // replaced that list.
  const Record& RecordOf(const QString& payee) const {
    return journal_.Find(*lists_->Records, payee);
  }
  // The account decides from which side a record is seen: a transfer shows a negative amount from
  // one account and a positive one from the other. Without an account the row picks one itself.
  std::unique_ptr<RecordRowViewModel> Row(const QString& payee,
                                          std::optional<QString> account = std::nullopt) {
    return std::make_unique<RecordRowViewModel>(context_, RecordOf(payee), account);
  }
  // A row with neither record nor account is one the user is about to fill in.
  std::unique_ptr<RecordRowViewModel> NewRow() {
    return std::make_unique<RecordRowViewModel>(context_, std::nullopt, std::nullopt);
  }
  // Writes the row's record in place of the one it was loaded from.
  void Write(const RecordRowViewModel& row) {
    // The service is given the new record and the one the row was loaded from, which tells it what
    // to replace. The lists still hold the old record afterwards.
    const Record updated = row.ToRecord();
    ASSERT_TRUE(WaitFor(journal_.Records()->UpdateAsync(updated, row.BackingRecord())).IsOk());
  }
  void Add(const RecordRowViewModel& row) {
    ASSERT_TRUE(WaitFor(journal_.Records()->AddAsync(row.ToRecord())).IsOk());
  }
  static QStringList Lines(const QByteArray& text) { return QString::fromUtf8(text).split(u'\n'); }
  // The lines of `after` that differ from those of `before` (same line count expected).
  static QStringList ChangedLines(const QByteArray& before, const QByteArray& after) {
    const QStringList a = Lines(before);
    const QStringList b = Lines(after);
    // With lines added or removed, comparing by position would say nothing useful, so the two
    // counts are returned as the single difference.
    if (a.size() != b.size())
      return {QStringLiteral("line count %1 -> %2").arg(a.size()).arg(b.size())};
    QStringList changed;
    for (qsizetype i = 0; i < a.size(); ++i) {
      // The new text is collected, which lets a test check what the line turned into.
      if (a[i] != b[i]) changed.append(b[i]);
    }
    return changed;
  }

  QLocale saved_locale_;
  RegisterJournal journal_;
  std::shared_ptr<RegisterLists> lists_;
  std::shared_ptr<RecordContext> context_;
};

// ---- loading ----

TEST_F(RecordRowViewModelTest, LoadsEachShapeAsTheRegisterShowsIt) {
  Load(kShapes);
  struct Case {
    QString payee;
    std::optional<QString> account;
    QString row_account, category, amount, row_payee;
    SplitMode mode;
    bool split;
  };
  // "Grocer" asked for from an account it does not touch looks the same as with no account.
  // "Elided" takes its -42.10 from the other posting. "Move money" reads -100.00 to Savings from
  // one side and 100.00 from Checking from the other. "Market" divides one payment between
  // categories and is an allocation, while transfers and "Swap" are balanced line against line.
  const std::vector<Case> cases = {
      {"Grocer", {}, "Checking", "Food", "-42.10", "Grocer", SplitMode::None, false},
      {"Grocer", QString("Nowhere"), "Checking", "Food", "-42.10", "Grocer", SplitMode::None,
       false},
      {"Elided", {}, "Checking", "Food", "-42.10", "Elided", SplitMode::None, false},
      {"Move money", QString("Checking"), "Checking", "", "-100.00", "Transfer To: Savings",
       SplitMode::Balance, true},
      {"Move money", QString("Savings"), "Savings", "", "100.00", "Transfer From: Checking",
       SplitMode::Balance, true},
      {"Card bill", QString("Checking"), "Checking", "", "-50.00", "Payment To: Visa",
       SplitMode::Balance, true},
      {"Market", {}, "Checking", "Split", "-50.00", "Market", SplitMode::Allocation, true},
      {"Swap", {}, "Checking", "Exchange", "-10.00", "Swap", SplitMode::Balance, true},
      {"Valuation", {}, "House", "", "900.00", "Valuation", SplitMode::None, false},
      {"Mixed", {}, "Checking", "Food", "-60.00", "Mixed", SplitMode::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee.toStdString() + " from " + c.account.value_or("-").toStdString());
    auto row = Row(c.payee, c.account);
    EXPECT_EQ(row->AccountName(), c.row_account);
    EXPECT_EQ(row->CategoryName(), c.category);
    EXPECT_EQ(row->Amount(), Decimal::Parse(c.amount));
    EXPECT_EQ(row->Currency(), "$");
    EXPECT_EQ(row->Payee(), c.row_payee);
    EXPECT_EQ(row->Mode(), c.mode);
    EXPECT_EQ(row->IsSplit(), c.split);
    // Working out names, amounts and the mode while loading must not count as an edit.
    EXPECT_FALSE(row->IsDirty());
  }
  // A tracking account records a value and not spending, so an empty category is complete there.
  EXPECT_FALSE(Row("Valuation")->NeedsCategory());
  EXPECT_TRUE(Row("Valuation")->IsTrackingAccount());
}

// Text that cannot be read is dropped and leaves the row clean. Empty text is different: for an
// amount it means zero.
TEST_F(RecordRowViewModelTest, TextSettersKeepTheHeldValueOnBadInput) {
  Load(kShapes);
  auto row = Row("Grocer");
  row->SetAmountText("abc");
  EXPECT_EQ(row->Amount(), Decimal::Parse(u"-42.10"));
  EXPECT_FALSE(row->IsDirty());
  row->SetAmountText("");
  EXPECT_EQ(row->Amount(), Decimal::Zero);
  row->SetDateText("not a date");
  EXPECT_EQ(row->Date(), QDate(2026, 3, 1));
  row->SetDateText("2026-04-02");
  EXPECT_EQ(row->Date(), QDate(2026, 4, 2));
}

// The list of suggestions contains headers among the payees. Picking one must leave the payee
// alone and the row clean.
TEST_F(RecordRowViewModelTest, AHeaderOfTheDropDownIsNotAPayee) {
  Load(kShapes);
  auto row = Row("Grocer");
  row->SetPayee("Known Payees");
  EXPECT_EQ(row->Payee(), "Grocer");
  EXPECT_FALSE(row->IsDirty());
}

TEST_F(RecordRowViewModelTest, OnlyAChangedPayeeNamingAnAccountMakesATransfer) {
  Load(kShapes + QByteArray("\n2026-03-09 Savings\n    Assets:Checking    $-5.00\n"
                            "    Expenses:Club    $5.00\n"));
  // This record's stored payee happens to be the name of an account. As the user has not typed it,
  // the row must stay ordinary spending.
  auto unchanged = Row("Savings");
  EXPECT_FALSE(unchanged->IsTransfer());
  auto row = Row("Grocer");
  // The account is called "Savings"; the match ignores case.
  row->SetPayee("savings");
  EXPECT_TRUE(row->IsTransfer());
}

// The user's choice of currency outlives the cancel, while payee and amount go back to their empty
// state.
TEST_F(RecordRowViewModelTest, CancelEditOfANewRowKeepsCurrencyAndMode) {
  Load(kShapes);
  auto row = NewRow();
  row->SetCurrency("EUR");
  row->SetPayee("Someone");
  row->SetAmount(Decimal(5));
  row->CancelEdit();
  EXPECT_EQ(row->Currency(), "EUR");
  EXPECT_EQ(row->Payee(), "");
  EXPECT_EQ(row->Amount(), Decimal::Zero);
  EXPECT_FALSE(row->IsDirty());
}

// ---- rebuilding: new records in each shape, read back by hledger ----

TEST_F(RecordRowViewModelTest, NewRowsInEachShapeAreJournalsHledgerReads) {
  Load(kShapes);
  // Fills a new row the way a user would. An empty string stands for a field left blank, which
  // several of the calls below depend on.
  const auto make = [&](const QString& account, const QString& payee, const QString& category,
                        const QString& amount, const QString& currency) {
    auto row = NewRow();
    row->SetAccountName(account);
    row->SetPayee(payee);
    row->SetCategoryName(category);
    row->SetAmount(Decimal::Parse(amount));
    row->SetCurrency(currency);
    row->SetDate(QDate(2026, 4, 1));
    return row;
  };
  // The blanks are filled by rule. No account gives Checking; no category gives "Ready to Assign"
  // for money coming in and "Uncategorized" for money going out; a payee that names an account
  // makes a transfer, or a payment if it is a card; a tracking account is balanced against
  // Equity:Adjustment.
  Add(*make("", "Blank account", "Food", "-10", "USD"));
  Add(*make("Checking", "Pay day", "", "500", "$"));
  Add(*make("Checking", "Kiosk", "", "-5", "$"));
  Add(*make("Checking", "Savings", "", "-100", "$"));
  Add(*make("Checking", "Visa", "", "-40", "$"));
  Add(*make("House", "Revalue", "", "900", "$"));

  auto split = make("Checking", "Market day", "", "-50", "$");
  // Opens the editor with two empty lines for the test to fill.
  split->EnterSplitMode();
  split->SplitLines().At(0)->SetAccountName("Food");
  // Lines carry the sign of the row, so -30 and -20 make up its -50. In the journal the expense
  // postings get the opposite sign, 30.00 and 20.00.
  split->SplitLines().At(0)->SetAmount(Decimal(-30));
  split->SplitLines().At(1)->SetAccountName("Household");
  split->SplitLines().At(1)->SetAmount(Decimal(-20));
  EXPECT_TRUE(split->CanApproveSplit());
  split->SetIsSplit(true);
  Add(*split);

  // The row's own amount stays at zero; in an exchange the amounts and currencies are those of the
  // two lines.
  auto exchange = make("Checking", "Bureau", "", "0", "$");
  exchange->MakeTransfer();
  exchange->SplitLines().At(0)->SetAccountName("Checking");
  exchange->SplitLines().At(0)->SetCurrency("EUR");
  exchange->SplitLines().At(0)->SetAmount(Decimal(-100));
  exchange->SplitLines().At(1)->SetAccountName("Savings");
  exchange->SplitLines().At(1)->SetCurrency("USD");
  exchange->SplitLines().At(1)->SetAmount(Decimal(110));
  EXPECT_EQ(exchange->BalanceKindLabel(), "Exchange");
  EXPECT_TRUE(exchange->CanApproveSplit());
  exchange->SetIsSplit(true);
  Add(*exchange);

  // A record can look right and still not balance, so the whole journal is checked before the
  // postings are compared one by one.
  const auto [check_code, check_output] = journal_.Check();
  EXPECT_EQ(check_code, 0) << check_output.toStdString();
  // Kept in a variable because Find returns a reference into the list it is given.
  const std::vector<Record> written = journal_.AllRecords();
  const auto postings = [&](const QString& payee) {
    return PostingTexts(journal_.Find(written, payee));
  };
  EXPECT_THAT(postings("Blank account"),
              ElementsAre("Assets:Checking -10.00 USD", "Expenses:Food 10.00 USD"));
  EXPECT_THAT(postings("Pay day"),
              ElementsAre("Assets:Checking 500.00 $", "Income:Ready to Assign -500.00 $"));
  EXPECT_THAT(postings("Kiosk"),
              ElementsAre("Assets:Checking -5.00 $", "Expenses:Uncategorized 5.00 $"));
  EXPECT_THAT(postings("Transfer To: Savings"),
              ElementsAre("Assets:Checking -100.00 $", "Assets:Savings 100.00 $"));
  EXPECT_THAT(postings("Payment To: Visa"),
              ElementsAre("Assets:Checking -40.00 $", "Liabilities:CreditCard:Visa 40.00 $"));
  EXPECT_THAT(postings("Revalue"),
              ElementsAre("Tracking:House 900.00 $", "Equity:Adjustment -900.00 $"));
  EXPECT_THAT(postings("Market day"),
              ElementsAre("Assets:Checking -50.00 $", "Expenses:Food 30.00 $",
                          "Expenses:Household 20.00 $"));
  bool exchange_found = false;
  // The exchange is searched for by date and postings, because its payee is not fixed by this
  // test.
  for (const Record& record : written) {
    if (record.Date != QDate(2026, 4, 1) || record.Postings->size() != 2) continue;
    // The price on the euro posting is the total of the other line: 100 EUR for 110 USD
    // altogether, not 110 for each euro.
    if (PostingTexts(record) ==
        QStringList{"Assets:Checking -100.00 EUR @@ 110.00 USD", "Assets:Savings 110.00 USD"}) {
      exchange_found = true;
    }
  }
  EXPECT_TRUE(exchange_found) << journal_.ReadMain().toStdString();
}

// The account box takes the name the register shows ("Bank:Checking"), but a typed full path
// names the account it spells: an existing one whatever its root, or a new one under the root
// typed, never a new asset account named after the path ("Assets:Liabilities:Visa").
TEST_F(RecordRowViewModelTest, ATypedFullAccountPathNamesThatAccount) {
  // Aktiva is an asset account by its declared type and not by its name, so a rule that knew only
  // the root "Assets" would miss it.
  Load(
      QByteArrayLiteral("account Aktiva:Girokonto  ; type: A\n"
                        "account Assets:Bank:Checking\n"
                        "account Liabilities:Visa\n"
                        "account Expenses:Food\n"));
  // Existing accounts are found by short name, by full path and regardless of case.
  // "Liabilities:Loan" is not declared but keeps the root typed, while a bare "Cash" becomes a new
  // account under Assets.
  const struct {
    const char* typed;
    const char* account;
  } cases[] = {
      {"Bank:Checking", "Assets:Bank:Checking"},
      {"Assets:Bank:Checking", "Assets:Bank:Checking"},
      {"assets:bank:checking", "Assets:Bank:Checking"},
      {"Liabilities:Visa", "Liabilities:Visa"},
      {"Aktiva:Girokonto", "Aktiva:Girokonto"},
      {"Liabilities:Loan", "Liabilities:Loan"},
      {"Cash", "Assets:Cash"},
  };
  for (const auto& c : cases) {
    auto row = NewRow();
    row->SetAccountName(QString::fromUtf8(c.typed));
    row->SetCategoryName(QStringLiteral("Food"));
    row->SetAmount(Decimal::Parse(u"-12"));
    row->SetCurrency(QStringLiteral("$"));
    const Record record = row->ToRecord();
    // Asserted, as the next line reads the first posting.
    ASSERT_EQ(record.Postings->size(), 2u) << c.typed;
    EXPECT_EQ((*record.Postings)[0].Account.ToString(), QString::fromUtf8(c.account)) << c.typed;
  }
}

// The amount box knows nothing of comments, attachments or the extra comment line, so a rebuild
// from the visible fields alone would lose them.
TEST_F(RecordRowViewModelTest, AnEditKeepsCommentTagsAttachmentsAndImportTags) {
  Load(kMultiCurrency);
  auto broker = Row("Salary");
  broker->SetAmount(Decimal(2100));
  const Record updated = broker->ToRecord();
  EXPECT_EQ(updated.Comment(), RecordOf("Salary").Comment());
  EXPECT_EQ(updated.Attachments(), RecordOf("Salary").Attachments());
  EXPECT_EQ(updated.CommentLines(), RecordOf("Salary").CommentLines());
  Write(*broker);
  const QString text = Squeeze(QString::fromUtf8(journal_.ReadMain()));
  // The second posting had no amount before the edit, so the new 2,100.00 appears only on the
  // first.
  EXPECT_TRUE(
      text.contains("2026-01-08 Salary ; attachment:payslip.pdf\n ; paid early\n"
                    " Assets:Checking $2,100.00\n"))
      << text.toStdString();
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// ---- rebuilding existing records: only what the user changed changes ----

TEST_F(RecordRowViewModelTest, AnUnchangedRowRebuildsItsRecordExactly) {
  Load(kMultiCurrency);
  for (const Record& record : *lists_->Records) {
    SCOPED_TRACE(record.Payee.toStdString());
    // Opened without an account, so the row has to choose its side of the record and still give
    // everything back unchanged.
    RecordRowViewModel row(context_, record, std::nullopt);
    EXPECT_EQ(row.ToRecord(), record);
  }
}

TEST_F(RecordRowViewModelTest, AMemoEditChangesOnlyTheHeaderLineOfEveryRecord) {
  Load(kMultiCurrency);
  for (const Record& original : journal_.AllRecords()) {
    SCOPED_TRACE(original.Payee.toStdString());
    // The previous pass rewrote the file, so the lists are read afresh; the update needs the
    // record as it stands now.
    Reload();
    const Record& record = RecordOf(original.Payee);
    const QByteArray before = journal_.ReadMain();
    RecordRowViewModel row(context_, record, std::nullopt);
    row.SetMemo(QStringLiteral("noted"));
    Write(row);
    const QStringList changed = ChangedLines(before, journal_.ReadMain());
    // One line changed means that amounts, alignment and comments in all postings survived byte
    // for byte.
    ASSERT_EQ(changed.size(), 1) << changed.join('\n').toStdString();
    // The memo follows the payee after a "|". The exchange record had a memo already, which is
    // replaced.
    EXPECT_TRUE(changed.front().contains("| noted")) << changed.front().toStdString();
  }
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

TEST_F(RecordRowViewModelTest, EveryDemoRecordRoundTripsUnchangedAndWithAMemoEdit) {
  QTemporaryDir app;
  // A fixed date keeps the demo journal the same on whatever day the test runs.
  FileDemoJournalService demo(app.path(), [] { return QDate(2026, 12, 17); });
  WaitFor(demo.ExtractDemoAsync());
  ASSERT_TRUE(journal_.LoadPath(QDir(demo.GetDemoJournalPath()).filePath("main.journal")));
  Reload();
  ASSERT_FALSE(lists_->Records->empty());
  const std::shared_ptr<const JournalSerializer>& serializer = journal_.Serializer();
  int checked = 0;
  for (const Record& record : *lists_->Records) {
    SCOPED_TRACE(record.ToString().toStdString());
    RecordRowViewModel row(context_, record, std::nullopt);
    // Checked before the memo edit, so a failure tells a bad rebuild apart from a bad edit. Being
    // an assertion, it stops at the first record that differs.
    ASSERT_EQ(row.ToRecord(), record);
    row.SetMemo(QStringLiteral("checked"));
    const Record edited = row.ToRecord();
    QStringList before = serializer->Serialize(record).split(u'\n');
    QStringList after = serializer->Serialize(edited).split(u'\n');
    ASSERT_EQ(before.size(), after.size());
    // The first line is the header, where the memo goes and a difference is expected. All lines
    // after it must be the same.
    before.removeFirst();
    after.removeFirst();
    EXPECT_EQ(before, after);
    EXPECT_EQ(edited.Memo(), std::optional<QString>("checked"));
    ++checked;
  }
  // Guards against a demo with hardly any records, over which the loop would pass without proving
  // much.
  EXPECT_GT(checked, 100);
}

// The user edits what was paid in dollars. The hotel still cost 100 EUR, so the total price moves
// from 110 to 120 and the euro amount stays.
TEST_F(RecordRowViewModelTest, ChangingTheAmountOfAPricedPurchaseKeepsTheForeignQuantity) {
  Load(kMultiCurrency);
  auto row = Row("Paris hotel");
  EXPECT_EQ(row->Amount(), Decimal(-110));
  row->SetAmount(Decimal(-120));
  Write(*row);
  // Kept in a named list: the record found is a reference into it.
  const std::vector<Record> all = journal_.AllRecords();
  const Record& written = journal_.Find(all, "Paris hotel");
  EXPECT_THAT(PostingTexts(written),
              ElementsAre("Expenses:Travel 100.00 EUR @@ 120.00 $", "Assets:Checking -120.00 $"));
  EXPECT_EQ(written.Postings->front().Comment(), std::optional<QString>("booked online"));
  // The lists were not reloaded after the write, so RecordOf still gives the record as it was
  // before the edit.
  EXPECT_EQ(*written.OtherTags(), *RecordOf("Paris hotel").OtherTags());
  // Two empty sets of tags would pass the comparison above; this makes sure that there was
  // something to keep.
  EXPECT_FALSE(written.OtherTags()->empty());
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// The row shows an amount for the account that the journal leaves out. The new value goes to the
// posting that has one, as 50.00 with the sign turned, and the account's posting stays without.
TEST_F(RecordRowViewModelTest, ChangingTheAmountOfAnElidedPostingKeepsItElided) {
  Load(kShapes);
  auto row = Row("Elided");
  row->SetAmount(Decimal::Parse(u"-50.00"));
  Write(*row);
  const QString text = Squeeze(QString::fromUtf8(journal_.ReadMain()));
  EXPECT_TRUE(text.contains("2026-03-02 Elided\n Assets:Checking\n Expenses:Food $50.00\n"))
      << text.toStdString();
}

// The record has three postings but only one category, so the new name can belong to just one of
// them; the transfer to Savings must stay as it is.
TEST_F(RecordRowViewModelTest, ACategoryChangeOnALongRecordMovesOnlyThatPosting) {
  Load(kShapes);
  auto row = Row("Mixed");
  row->SetCategoryName("Household");
  Write(*row);
  const QString text = Squeeze(QString::fromUtf8(journal_.ReadMain()));
  EXPECT_TRUE(
      text.contains("2026-03-08 Mixed\n Assets:Checking $-60.00\n Assets:Savings $10.00\n"
                    " Expenses:Household $50.00\n"))
      << text.toStdString();
}

TEST_F(RecordRowViewModelTest, EditsThatWouldLosePartOfTheRecordAreRefused) {
  Load(kMultiCurrency + QByteArray("\n2026-01-11 Three ways\n    Assets:Checking    $-60.00\n"
                                   "    Assets:Euro Account    10,00 EUR @ $1.00\n"
                                   "    Expenses:Food    $50.00\n"));
  // The edit itself is accepted and the refusal comes only when the record is rebuilt. Each call
  // opens a fresh row, so one edit cannot influence the next.
  const auto refused = [&](const QString& payee,
                           const std::function<void(RecordRowViewModel&)>& edit) {
    auto row = Row(payee);
    edit(*row);
    EXPECT_THROW(row->ToRecord(), RecordEditRefusedException) << payee.toStdString();
  };
  // With two further postings to choose from, nothing says which of them should take up the
  // difference of 10.
  refused("Three ways", [](RecordRowViewModel& row) { row.SetAmount(Decimal(-70)); });
  refused("Three ways", [](RecordRowViewModel& row) { row.SetPayee("Transfer To: Broker"); });
  // The stored posting asserts a balance of -60.00, which a different amount would no longer meet.
  refused("Refill", [](RecordRowViewModel& row) { row.SetAmount(Decimal(-70)); });
  // A change of category alone touches no amount, so the assertion still holds.
  auto refill = Row("Refill");
  refill->SetCategoryName("Fuel");
  EXPECT_NO_THROW(refill->ToRecord());
  // Turning the sign would make a refund of the priced purchase, which is more than a change of
  // its amount.
  refused("Paris hotel", [](RecordRowViewModel& row) { row.SetAmount(Decimal(110)); });
}

// The row shows "Transfer From: Checking", a text made up for display. It must not replace the
// stored payee when something else is edited; only a payee the user types does.
TEST_F(RecordRowViewModelTest, ATransferKeepsItsStoredPayeeUnlessTheUserTypesAnother) {
  Load(kShapes);
  auto row = Row("Move money", QString("Savings"));
  row->SetMemo("monthly");
  EXPECT_EQ(row->ToRecord().Payee, "Move money");
  row->SetPayee("Rainy day fund");
  EXPECT_EQ(row->ToRecord().Payee, "Rainy day fund");
}

// ---- the split editor ----

TEST_F(RecordRowViewModelTest, SplitEditorTracksTheRemainingAmount) {
  Load(kShapes);
  auto row = Row("Grocer");
  row->SetAmount(Decimal(-50));
  row->EnterSplitMode();
  ASSERT_EQ(row->SplitLines().rowCount(), 2);
  // Both lines are still zero, so the whole amount is open.
  EXPECT_EQ(row->AmountRemaining(), Decimal(-50));
  EXPECT_EQ(row->RemainingText(), "Remaining: -50.00");
  // Approval is possible only once nothing remains: -50 less -30 less -20 is zero.
  EXPECT_FALSE(row->ApproveSplitCommand()->CanExecute());
  row->SplitLines().At(0)->SetAmountText("-30");
  row->SplitLines().At(1)->SetAmountText("-20");
  EXPECT_EQ(row->AmountRemaining(), Decimal::Zero);
  EXPECT_TRUE(row->ApproveSplitCommand()->CanExecute());

  row->AddSplitLine();
  EXPECT_TRUE(row->SplitLines().At(2)->IsRemovable());
  row->SplitLines().At(2)->RemoveCommand()->Execute();
  EXPECT_EQ(row->SplitLines().rowCount(), 2);
  EXPECT_FALSE(row->SplitLines().At(0)->IsRemovable());
  // A split needs two lines, so the command does nothing at that number even when it is executed
  // directly.
  row->SplitLines().At(0)->RemoveCommand()->Execute();
  EXPECT_EQ(row->SplitLines().rowCount(), 2);
}

TEST_F(RecordRowViewModelTest, BalanceModeLabelsExchangesTradesAndOffsets) {
  Load(kShapes);
  struct Case {
    QString first_currency, first_amount, second_currency, second_amount, label, remaining;
  };
  // Two different currencies make an exchange. Giving a currency for something else is "Buy", the
  // reverse is "Sell", and one commodity on both sides is a transfer. Amounts in different
  // commodities cannot be summed, so there the check is on the signs: -100 and -110 are refused,
  // -100 and 110 leave nothing remaining.
  const std::vector<Case> cases = {
      {"EUR", "-100", "USD", "110", "Exchange", "Remaining: 0.00"},
      {"EUR", "-100", "USD", "-110", "Exchange", "One amount must be negative, the other positive"},
      {"USD", "-150", "ACME", "10", "Buy", "Remaining: 0.00"},
      {"ACME", "-10", "USD", "150", "Sell", "Remaining: 0.00"},
      {"USD", "-100", "USD", "100", "Transfer", "Remaining: 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    auto row = NewRow();
    row->MakeTransfer();
    row->SplitLines().At(0)->SetCurrency(c.first_currency);
    row->SplitLines().At(0)->SetAmount(Decimal::Parse(c.first_amount));
    row->SplitLines().At(1)->SetCurrency(c.second_currency);
    row->SplitLines().At(1)->SetAmount(Decimal::Parse(c.second_amount));
    EXPECT_EQ(row->BalanceKindLabel(), c.label);
    EXPECT_EQ(row->RemainingText(), c.remaining);
  }
  auto transfer = NewRow();
  transfer->MakeTransfer();
  EXPECT_EQ(transfer->EditorTooltip(), "Edit transfer");
}

// Which commodities are currencies follows the register's list: once a save brings a record
// that pays in a new commodity, the rows of the same context read it as a currency.
TEST_F(RecordRowViewModelTest, ANewCurrencyInTheRegistersListIsSeenByTheSameContext) {
  Load(kShapes);
  // Makes a new row for each call, so the two results differ only by what the shared context knows
  // at the time.
  const auto label = [this] {
    auto row = NewRow();
    row->MakeTransfer();
    row->SplitLines().At(0)->SetCurrency(QStringLiteral("USD"));
    row->SplitLines().At(0)->SetAmount(Decimal::Parse(u"-150"));
    row->SplitLines().At(1)->SetCurrency(QStringLiteral("ZOG"));
    row->SplitLines().At(1)->SetAmount(Decimal::Parse(u"10"));
    return row->BalanceKindLabel();
  };
  // No record pays with ZOG yet, so it is taken for something bought.
  EXPECT_EQ(label(), "Buy");

  ASSERT_TRUE(
      journal_.Load(kShapes + QByteArray("\n2026-02-01 Exchange\n    Assets:Checking  -10 USD @ 2 "
                                         "ZOG\n    Assets:Checking  20 ZOG\n")));
  // Only the records inside the shared lists are exchanged. Reload() would make a new context as
  // well, and the test would then not show that the existing one notices the change.
  lists_->Records = std::make_shared<const RecordList>(journal_.AllRecords());

  EXPECT_EQ(label(), "Exchange");
}

TEST_F(RecordRowViewModelTest, CancellingAnEditedSplitShowsTheStoredLines) {
  Load(kShapes);
  // One payee for each mode of the editor: "Market" is an allocation and "Move money" is balanced
  // line against line.
  for (const char* payee : {"Market", "Move money"}) {
    SCOPED_TRACE(payee);
    auto row = Row(payee);
    row->EnterSplitMode();
    row->SplitLines().At(0)->SetAmount(Decimal(-1));
    row->AddSplitLine();
    // Has to undo both the changed amount and the added line, so that the rebuilt record equals
    // the stored one.
    row->CancelSplit();
    EXPECT_FALSE(row->IsEditingSplit());
    EXPECT_EQ(row->ToRecord(), RecordOf(payee));
  }
}

TEST_F(RecordRowViewModelTest, EditingOneLineOfAStoredSplitRewritesOnlyThatPosting) {
  Load(kShapes);
  auto row = Row("Market");
  row->EnterSplitMode();
  // The two lines still add up to -50, so the split can be approved and the account's own posting
  // has no reason to change.
  row->SplitLines().At(0)->SetAmount(Decimal(-35));
  row->SplitLines().At(1)->SetAmount(Decimal(-15));
  ASSERT_TRUE(row->CanApproveSplit());
  // Takes over the lines without the save that ApproveSplitAsync would run, as the test writes the
  // record itself.
  row->SetIsSplit(true);
  Write(*row);
  const QString text = Squeeze(QString::fromUtf8(journal_.ReadMain()));
  EXPECT_TRUE(
      text.contains("2026-03-05 Market\n Assets:Checking $-50.00\n Expenses:Food $35.00\n"
                    " Expenses:Household $15.00\n"))
      << text.toStdString();
  EXPECT_EQ(journal_.Check().first, 0);
}

// The journal has 200 EUR at $1.10 each against an account posting without an amount. The rate is
// taken from the written price and so does not depend on amounts being filled in on both sides.
TEST_F(RecordRowViewModelTest, ALineLoadedFromAPricedPostingTakesThePriceAsItsRate) {
  Load(kMultiCurrency);
  auto row = Row("Exchange office", QString("Checking"));
  EXPECT_EQ(row->Mode(), SplitMode::Balance);
  ASSERT_EQ(row->SplitLines().rowCount(), 2);
  EXPECT_EQ(row->SplitLines().At(0)->Currency(), "EUR");
  EXPECT_EQ(row->SplitLines().At(0)->ConversionRate(), Decimal::Parse(u"1.10"));
}

// ---- payee suggestions ----

TEST_F(RecordRowViewModelTest, TransferSuggestionsDependOnTheAccountAndSign) {
  Load(kShapes);
  const auto texts = [](const std::vector<TransferPayee>& rows) {
    QStringList list;
    for (const TransferPayee& row : rows) list.append(row.Text);
    return list;
  };
  // Passed in, so the result does not depend on the day the test runs.
  const QDate today(2026, 3, 10);
  // Without an amount the direction is open, hence "To/From". The account itself is left out,
  // although it is given here in lower case.
  QStringList none = texts(context_->GetTransferPayeeSuggestions("checking", std::nullopt, today));
  EXPECT_FALSE(none.contains("To/From Checking"));
  for (const QString& text : none) EXPECT_TRUE(text.startsWith("To/From ")) << text.toStdString();
  // Money coming in can be a transfer from another asset, but the loan is not offered as its
  // source.
  QStringList in = texts(context_->GetTransferPayeeSuggestions("Checking", Decimal(5), today));
  EXPECT_FALSE(in.contains("Transfer From: Loan"));
  EXPECT_TRUE(in.contains("Transfer From: Savings"));
  // The sign also picks the wording: money going to a liability is a payment, and money going to
  // an asset is a transfer.
  QStringList out = texts(context_->GetTransferPayeeSuggestions("Checking", Decimal(-5), today));
  EXPECT_TRUE(out.contains("Payment To: Loan"));
  EXPECT_TRUE(out.contains("Transfer To: Savings"));
  // Seen from the loan, the suggestions are payments from other accounts, and the card, itself a
  // liability, is not among them.
  QStringList loan = texts(context_->GetTransferPayeeSuggestions("Loan", Decimal(-5), today));
  for (const QString& text : loan)
    EXPECT_TRUE(text.startsWith("Payment From: ")) << text.toStdString();
  EXPECT_FALSE(loan.contains("Payment From: Visa"));
}

TEST_F(RecordRowViewModelTest, KnownPayeesRankByRecencyAndStopAt25WithAHint) {
  QByteArray text = "account Assets:Checking\n";
  // Old favourite: 30 records two years ago; recent: 10 records last week.
  for (int i = 0; i < 30; ++i) {
    text += "\n2024-03-01 Old favourite\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n";
  }
  // The suggestions are asked for without a date, so the recent records have to be dated relative
  // to the current day.
  const QDate today = QDate::currentDate();
  for (int i = 0; i < 10; ++i) {
    text += "\n" + today.addDays(-3).toString(Qt::ISODate).toUtf8() +
            " Recent\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n";
  }
  text +=
      "\n2025-01-01 budget allocation\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n";
  text +=
      "\n2025-01-01 Budget allocation\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n";
  // With "Old favourite", "Recent" and the budget payee, whose two spellings count as one, these
  // 22 make 25 distinct payees, the most that are listed without a hint.
  for (int i = 0; i < 22; ++i) {
    text += "\n2025-01-02 Payee " + QByteArray::number(i) +
            "\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n";
  }
  Load(text);
  auto row = NewRow();
  row->SetAccountName("Checking");
  // 25 distinct payees: no hint.
  std::vector<AutoCompleteRow> rows = row->PopulatePayeeOptions("");
  QStringList known;
  bool after_header = false;
  for (const AutoCompleteRow& r : rows) {
    // Payees may also appear in sections above the header, so only those below "Known Payees" are
    // collected for the ranking.
    if (after_header && r.RowKind() == AutoCompleteRow::Kind::KnownPayee) known.append(r.Text);
    if (r.IsPayeeGroup() && r.Text == "Known Payees") after_header = true;
  }
  ASSERT_GE(known.size(), 2);
  EXPECT_EQ(known[0], "Recent");
  EXPECT_EQ(known[1], "Old favourite");
  // Of two spellings that differ only in case, the one that comes first in the journal is kept.
  EXPECT_TRUE(known.contains("budget allocation"));
  EXPECT_FALSE(known.contains("Budget allocation"));
  EXPECT_NE(rows.back().Text, "Type to search all payees...");

  // The 26th distinct payee goes past the limit, and the hint takes the last place in the list.
  Load(text + "\n2025-01-03 One more\n    Assets:Checking    $-1.00\n    Expenses:A    $1.00\n");
  auto again = NewRow();
  again->SetAccountName("Checking");
  EXPECT_EQ(again->PopulatePayeeOptions("").back().Text, "Type to search all payees...");
  // When nothing matches, headers and hint are left out as well.
  EXPECT_THAT(again->PopulatePayeeOptions("zzzzqqq"), IsEmpty());
}

// Two records in EUR outweigh one in USD even though the dollar record is the latest. The choice
// goes by number of uses, not by date or size.
TEST_F(RecordRowViewModelTest, AnAccountsUsualCommodityIsItsMostUsedOne) {
  Load(
      "account Assets:Wallet\n"
      "\n2026-01-01 a\n    Assets:Wallet    5 EUR\n    Income:X\n"
      "\n2026-01-02 b\n    Assets:Wallet    6 EUR\n    Income:X\n"
      "\n2026-01-03 c\n    Assets:Wallet    7 USD\n    Income:X\n");
  EXPECT_EQ(context_->GetAccountCommodity("wallet"), std::optional<QString>("EUR"));
  auto row = NewRow();
  row->MakeTransfer();
  row->SplitLines().At(0)->SetAccountName("Wallet");
  // Naming the account on a line is enough to fill in its currency.
  EXPECT_EQ(row->SplitLines().At(0)->Currency(), "EUR");
}

// ---- committing ----

TEST_F(RecordRowViewModelTest, CommitCallsTheSaveOnlyForADirtyRowAndClearingThePayeeKeepsIt) {
  Load(kShapes);
  int saves = 0;
  // Set after Load(), because loading makes a new context and a callback on the old one would be
  // lost. Marking the row clean is the callback's task here.
  context_->SaveCallback = [&saves](RecordRowViewModel* row) -> QCoro::Task<> {
    ++saves;
    row->MarkClean();
    return CompletedTask();
  };
  auto row = Row("Grocer");
  WaitFor(row->CommitChangesAsync());
  // A row without changes must not reach the save at all.
  EXPECT_EQ(saves, 0);

  // An empty payee is taken as not given: the commit puts "Grocer" back and still saves the memo.
  row->SetPayee("");
  row->SetMemo("kept");
  WaitFor(row->CommitChangesAsync());
  EXPECT_EQ(row->Payee(), "Grocer");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(row->ToRecord().Memo(), std::optional<QString>("kept"));
  EXPECT_EQ(row->ToRecord().Payee, "Grocer");
}

// The error must reach the caller, and the row must keep its unsaved state so that the edit can be
// committed again.
TEST_F(RecordRowViewModelTest, AFailedSaveLeavesTheRowDirty) {
  Load(kShapes);
  context_->SaveCallback = [](RecordRowViewModel*) -> QCoro::Task<> {
    throw std::runtime_error("disk full");
  };
  auto row = Row("Grocer");
  row->SetMemo("x");
  EXPECT_THROW(WaitFor(row->CommitChangesAsync()), std::runtime_error);
  EXPECT_TRUE(row->IsDirty());
}

// A commit skips a clean row, but approving a split is an explicit confirmation and must call the
// save even when no line was changed.
TEST_F(RecordRowViewModelTest, ApprovingASplitSavesEvenWithoutOtherChanges) {
  Load(kShapes);
  int saves = 0;
  context_->SaveCallback = [&saves](RecordRowViewModel*) -> QCoro::Task<> {
    ++saves;
    return CompletedTask();
  };
  auto row = Row("Market");
  // Opens the stored lines and changes none of them.
  row->EnterSplitMode();
  WaitFor(row->ApproveSplitAsync());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(row->CategoryName(), "Split");
}

}  // namespace record_row_view_model_test
}  // namespace quintavel::testing
