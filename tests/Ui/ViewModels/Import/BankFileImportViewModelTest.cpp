/*
 * Follows a bank file through the import wizard, from guessing the columns to the written journal.
 * Detection and text helpers are tested alone; the other wizard tests use a screen fixture with a
 * journal folder and a file dialog whose answer is set beforehand. The usual order is to pick a
 * file, name the account, go next, wait until the review is no longer busy, and apply. Going next
 * turns the rows into bank records and opens the review, or creates a journal directly in
 * new-journal mode. A successful apply writes the journal, closes the review and, for CSV, stores
 * the column mapping for the account.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Domain/ImportReview/UnreadBankRow.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {
namespace bank_file_import_view_model_test {

using review_fixtures::ScopedLocale;

// Grocer and Gym are also in the statement below with the same days and amounts, so they should
// match. The accounts of the other types are there to show which ones the wizard suggests.
constexpr char kJournal[] =
    "account Assets:Checking\n"
    "account Liabilities:Visa\n"
    "account Expenses:Food\n"
    "account Income:Salary\n"
    "\n"
    "2024-03-02 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food    $12.50\n"
    "\n"
    "2024-03-20 Gym\n"
    "    Assets:Checking    $-30.00\n"
    "    Expenses:Food    $30.00\n";

// Against the journal above, Coffee and Salary are new while Grocer and Gym are already recorded.
constexpr char kChecking[] =
    "Date,Description,Amount\n"
    "2024-03-01,Coffee,-4.50\n"
    "2024-03-02,Grocer,-12.50\n"
    "2024-03-05,Salary,1000.00\n"
    "2024-03-20,Gym,-30.00\n";

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// ---- column detection ----

struct DetectionCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  // The headers as they stand in the file, without the "(Not mapped)" entry that the wizard puts
  // in front of its own list.
  QStringList headers;
  // Positions count from 1, because 0 is the "(Not mapped)" entry; -1 means that no header was
  // found for the role.
  int date, description, amount, inflow, outflow, category, memo;
  // True in the cases below where an inflow or outflow column is found, even if there is an amount
  // column as well.
  bool split;
};

class ColumnDetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(ColumnDetectionTest, HeaderWordsChooseTheColumns) {
  const DetectionCase& c = GetParam();
  // Detection works on the header list alone, so the wizard needs no services here.
  BankFileImportViewModel wizard(nullptr, nullptr, nullptr, ImportReviewServices{});
  wizard.AutoDetectColumns(c.headers);
  EXPECT_EQ(wizard.SelectedDateColumn(), c.date);
  EXPECT_EQ(wizard.SelectedDescriptionColumn(), c.description);
  EXPECT_EQ(wizard.SelectedAmountColumn(), c.amount);
  EXPECT_EQ(wizard.SelectedInflowColumn(), c.inflow);
  EXPECT_EQ(wizard.SelectedOutflowColumn(), c.outflow);
  EXPECT_EQ(wizard.SelectedCategoryColumn(), c.category);
  EXPECT_EQ(wizard.SelectedMemoColumn(), c.memo);
  EXPECT_EQ(wizard.UseSplitAmounts(), c.split);
}

// The numbers follow the order of the struct: date, description, amount, inflow, outflow,
// category, memo. With Debit third and Credit fourth, inflow is 4 and outflow is 3. "Credit Card
// Type" could be read as an inflow or as a category, and becomes the inflow. "Sum" also serves as
// an amount, "Notes" as a memo and "Type" as a category.
INSTANTIATE_TEST_SUITE_P(
    Headers, ColumnDetectionTest,
    ::testing::Values(
        // The later header that names a date wins.
        DetectionCase{"PostingAndTransactionDate",
                      {"Posting Date", "Transaction Date", "Description", "Amount"},
                      2,
                      3,
                      4,
                      -1,
                      -1,
                      -1,
                      -1,
                      false},
        // A memo describes the row only until a payee column comes.
        DetectionCase{"PayeeReplacesMemo",
                      {"Date", "Memo", "Payee", "Amount"},
                      1,
                      3,
                      4,
                      -1,
                      -1,
                      -1,
                      -1,
                      false},
        DetectionCase{"MemoAndType",
                      {"Date", "Payee", "Memo", "Amount", "Type"},
                      1,
                      2,
                      4,
                      -1,
                      -1,
                      5,
                      3,
                      false},
        DetectionCase{"DebitAndCreditSplit",
                      {"Date", "Description", "Debit", "Credit", "Balance"},
                      1,
                      2,
                      -1,
                      4,
                      3,
                      -1,
                      -1,
                      true},
        // Only the whole word is an amount column; the inflow test comes before the category's.
        DetectionCase{"AmountInCapitals",
                      {"Date", "Description", "AMOUNT", "Credit Card Type"},
                      1,
                      2,
                      3,
                      4,
                      -1,
                      -1,
                      -1,
                      true},
        DetectionCase{"AmountWithCurrencyIsNoAmount",
                      {"Date", "Description", "Amount (USD)"},
                      1,
                      2,
                      -1,
                      -1,
                      -1,
                      -1,
                      -1,
                      false},
        DetectionCase{"NotesAndSum",
                      {"Booked date", "Payee", "Notes", "Sum"},
                      1,
                      2,
                      4,
                      -1,
                      -1,
                      -1,
                      3,
                      false}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

// A file row holds its line, the error if it could not be read, and its date if that much was
// known. The rows with an error come back with the span of days they may belong to.
TEST(UnreadBankRowTest, TheDaysOfARowWithoutDateComeFromItsNeighboursInFileOrder) {
  using Row = UnreadBankRow::FileRow;
  const QString bad = QStringLiteral("Invalid date: x");
  // Oldest first: the row between 03-01 and 03-10 falls between them; one after the last
  // readable row is open towards later days.
  const std::vector<Row> ascending{{2, std::nullopt, QDate(2024, 3, 1)},
                                   {3, bad, std::nullopt},
                                   {4, std::nullopt, QDate(2024, 3, 10)},
                                   {5, bad, std::nullopt}};
  const std::vector<UnreadBankRow> up = UnreadBankRow::FromFileRows(ascending);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].Line, 3);
  EXPECT_EQ(up[0].From, QDate(2024, 3, 1));
  EXPECT_EQ(up[0].To, QDate(2024, 3, 10));
  // The last readable date, 10 March, is the lower limit, and no later row gives an upper one.
  EXPECT_EQ(up[1].From, QDate(2024, 3, 10));
  EXPECT_EQ(up[1].To, std::nullopt);
  // The second argument widens the span by that many days. A span ending on 10 March reaches 13
  // March with 3 days but not 14 March, while a span without an end takes in even a day years
  // later.
  EXPECT_TRUE(up[1].MayFallOn(QDate(2030, 1, 1), 3));
  EXPECT_FALSE(up[0].MayFallOn(QDate(2024, 3, 14), 3));
  EXPECT_TRUE(up[0].MayFallOn(QDate(2024, 3, 13), 3));

  // Newest first, and a row whose date was read before its amount failed keeps that date.
  const std::vector<Row> descending{{2, std::nullopt, QDate(2024, 3, 10)},
                                    {3, bad, std::nullopt},
                                    {4, QStringLiteral("Invalid amount: x"), QDate(2024, 3, 4)},
                                    {5, std::nullopt, QDate(2024, 3, 1)}};
  const std::vector<UnreadBankRow> down = UnreadBankRow::FromFileRows(descending);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].From, QDate(2024, 3, 1));
  EXPECT_EQ(down[0].To, QDate(2024, 3, 10));
  // A row with a date of its own needs no neighbours: its span is that single day.
  EXPECT_EQ(down[1].From, QDate(2024, 3, 4));
  EXPECT_EQ(down[1].To, QDate(2024, 3, 4));
}

// ---- the wizard over a journal ----

class BankFileImportViewModelTest : public ::testing::Test {
 protected:
  // EXPECT, because ASSERT cannot be used in a constructor.
  BankFileImportViewModelTest() { EXPECT_TRUE(screen_.Load(kJournal)); }

  BankFileImportViewModel& Wizard() { return *screen_.wizard; }

  // Picks `path` through the wizard's file command.
  void Pick(const QString& path) {
    // The command asks the dialog for a path while it runs, so the answer has to be in place
    // first.
    screen_.dialogs->next_file = path;
    WaitFor(Wizard().SelectFileCommand()->ExecuteAsync());
  }

  // Picks the file, names the account and goes next; answers the open review.
  ImportReviewViewModel* Review(const QString& path, const QString& account) {
    // The file comes before the account and the account before Next, since Next stays closed until
    // both are there.
    Pick(path);
    Wizard().SetDefaultAccount(account);
    WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
    ImportReviewViewModel* review = Wizard().ReviewViewModel();
    // The review opens while it is still working, and its rows are not settled until it is idle. A
    // null review means that Next opened none, and the caller then finds the reason in the
    // wizard's error message.
    if (review) WaitUntil([review] { return !review->IsBusy(); });
    return review;
  }

  // Declared before the screen, so the locale is set before the screen is built and restored after
  // it is gone.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

TEST_F(BankFileImportViewModelTest, CsvRowsBecomeBankRecordsOfTheFile) {
  // A negative amount becomes an outflow without its sign: -12.50 gives 12.50. Zero counts as an
  // inflow of 0, not as an outflow and not as a missing amount.
  const QString path =
      screen_.Statement(QStringLiteral("checking.csv"),
                        "Date,Description,Amount\n2024-03-01,Coffee,-12.50\n2024-03-03,Refund,0\n");
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_TRUE(Wizard().IsReviewOpen());
  EXPECT_EQ(screen_.dialogs->last_extensions, QStringList({"csv", "txt", "ofx", "qfx"}));
  const std::vector<BankRecord>& rows = *review->Accounts().at(0).BankRecords;
  ASSERT_EQ(rows.size(), 2u);
  // The file gives its rows no ids, so the record carries the name of the format.
  EXPECT_EQ(rows[0].BankId, "csv");
  EXPECT_EQ(rows[0].Outflow, D("12.50"));
  EXPECT_EQ(rows[0].Inflow, std::nullopt);
  EXPECT_EQ(rows[0].Payee, "Coffee");
  EXPECT_EQ(rows[0].Order, 1);
  EXPECT_EQ(rows[1].Inflow, D("0"));
  EXPECT_EQ(rows[1].Outflow, std::nullopt);
  EXPECT_EQ(review->Accounts().at(0).FuzzyMatchDays, 3);
  ASSERT_EQ(review->RawDataTabs().size(), 1u);
  EXPECT_EQ(review->RawDataTabs()[0].Name, "CSV");
  EXPECT_TRUE(review->RawDataTabs()[0].Content.startsWith(u"Date,Description,Amount"));
  // Saved to disk, the bank's own text is a .csv file.
  EXPECT_TRUE(ImportReviewViewModel::RawDataFileName(review->RawDataTabs()[0],
                                                     QDateTime(QDate(2025, 3, 7), QTime(14, 0)))
                  .endsWith(u".csv"));
  EXPECT_TRUE(review->WarningMessage().isEmpty());
}

TEST_F(BankFileImportViewModelTest, OfxRowsTakeTheFitIdElseAnIdOfWhatTheySay) {
  const QString path = screen_.Statement(
      QStringLiteral("bank.qfx"),
      "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>123456"
      "</BANKACCTFROM><BANKTRANLIST>\n"
      "<STMTTRN><DTPOSTED>20240301<TRNAMT>-12.50<FITID>F1<NAME>Coffee</STMTTRN>\n"
      "<STMTTRN><DTPOSTED>20240302<TRNAMT>20.00<NAME>Refund</STMTTRN>\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
  Pick(path);
  EXPECT_EQ(Wizard().ImportFileType(), BankFileType::Ofx);
  // The transactions are counted as soon as the file is picked, before an account is named.
  EXPECT_EQ(Wizard().TotalRowCount(), 2);
  EXPECT_EQ(Wizard().OfxAccountId(), "123456");
  // Only the last four characters are shown. The number of dots does not tell the length: the
  // six-digit id has two hidden digits but four dots.
  EXPECT_EQ(Wizard().OfxAccountIdShown(), QStringLiteral("\u2022\u2022\u2022\u20223456"));
  // Any account is enough for an OFX file.
  EXPECT_FALSE(Wizard().CanGoNext());
  // An account of spaces is as good as none.
  Wizard().SetDefaultAccount(QStringLiteral("   "));
  EXPECT_FALSE(Wizard().CanGoNext());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  EXPECT_TRUE(Wizard().CanGoNext());
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  ImportReviewViewModel* review = Wizard().ReviewViewModel();
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  const std::vector<BankRecord>& rows = *review->Accounts().at(0).BankRecords;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].BankId, "F1");
  EXPECT_EQ(rows[0].Outflow, D("12.50"));
  // The second transaction has no FITID and gets the name of the format instead of an empty id.
  EXPECT_EQ(rows[1].BankId, "ofx");
  EXPECT_EQ(rows[1].Inflow, D("20.00"));
  // The SGML form does not parse as XML: the raw tab shows it as read.
  EXPECT_EQ(review->RawDataTabs().at(0).Name, "OFX");
  EXPECT_TRUE(review->RawDataTabs().at(0).Content.startsWith(u"<OFX><BANKMSGSRSV1>"));
}

TEST_F(BankFileImportViewModelTest, NoReadableRowOpensNoReview) {
  // The first row fails on its date and the second on its amount. Both count as dropped, and with
  // no row left there is nothing to review.
  const QString csv = screen_.Statement(
      QStringLiteral("bad.csv"), "Date,Description,Amount\nnot a date,A,1\n2024-03-01,B,x\n");
  EXPECT_EQ(Review(csv, QStringLiteral("Assets:Checking")), nullptr);
  EXPECT_EQ(Wizard().ErrorMessageText(), "No valid rows to import.");
  EXPECT_EQ(Wizard().DroppedRowCount(), 2);
  // The loading state has to end on this path too, or the wizard would go on looking busy after
  // the refusal.
  EXPECT_FALSE(Wizard().IsLoading());

  // Clears the file and the message of the CSV attempt, so that the next error belongs to the OFX
  // file.
  Wizard().Reset();
  const QString ofx =
      screen_.Statement(QStringLiteral("bad.ofx"),
                        "<OFX><STMTTRN><DTPOSTED>20240301<TRNAMT>abc<NAME>A</STMTTRN></OFX>\n");
  EXPECT_EQ(Review(ofx, QStringLiteral("Assets:Checking")), nullptr);
  EXPECT_EQ(Wizard().ErrorMessageText(), "No valid transactions to import.");
}

TEST_F(BankFileImportViewModelTest, UnreadRowsAreCountedShownAndTheirJournalRecordsKept) {
  // Line 3 is the bank's copy of the journal's Grocer record, with an amount the importer cannot
  // read; line 5 is a blank line, which is no row at all.
  const QString path = screen_.Statement(QStringLiteral("checking.csv"),
                                         "Date,Description,Amount\n"
                                         "2024-03-01,Coffee,-4.50\n"
                                         "2024-03-02,Grocer,12.50 USD\n"
                                         "2024-03-25,Salary,1000.00\n"
                                         "\n");
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_EQ(Wizard().DroppedRowCount(), 1);
  EXPECT_EQ(Wizard().DroppedRows().at(0).Line, 3);
  EXPECT_TRUE(review->WarningMessage().contains(u"1 row of the file could not be read"))
      << review->WarningMessage().toStdString();
  EXPECT_TRUE(review->WarningMessage().contains(u"line 3"));
  // The second tab appears because a row was dropped; a file read in full has just the tab with
  // its text.
  ASSERT_EQ(review->RawDataTabs().size(), 2u);
  EXPECT_EQ(review->RawDataTabs()[1].Name, "Unread rows");
  // Each entry gives the line and the reason, then the row as the bank wrote it, indented by four
  // spaces.
  EXPECT_EQ(review->RawDataTabs()[1].Content,
            "Line 3: Invalid amount: 12.50 USD\n    2024-03-02,Grocer,12.50 USD");

  // Records the file does not list start unticked, near the unread row or far from it.
  bool saw_grocer = false;
  // Without these flags the loop would pass just as well if neither record had appeared in the
  // review.
  bool saw_gym = false;
  for (const ImportReviewRowViewModel* row : review->Rows().Typed()) {
    // Only the records that the journal has and the file does not are of interest here.
    if (row->Row().Classification != RecordMergeType::OursOnly) continue;
    if (row->Row().OurRecord->Payee == u"Grocer") {
      saw_grocer = true;
      EXPECT_FALSE(row->IsAccepted());
    }
    if (row->Row().OurRecord->Payee == u"Gym") {
      saw_gym = true;
      EXPECT_FALSE(row->IsAccepted());
    }
  }
  EXPECT_TRUE(saw_grocer);
  EXPECT_TRUE(saw_gym);
}

TEST_F(BankFileImportViewModelTest, ProfilesAreSavedByCsvAppliesAndLaidOverTheDetection) {
  const QString path = screen_.Statement(QStringLiteral("checking.csv"),
                                         "Booked,Text,Value,Note\n2024-03-01,Coffee,-4.50,x\n");
  Pick(path);
  // Nothing named "date" or "amount": the user maps the columns.
  EXPECT_FALSE(Wizard().IsMappingValid());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  Wizard().SetSelectedDateColumn(1);
  Wizard().SetSelectedDescriptionColumn(2);
  Wizard().SetSelectedAmountColumn(3);
  Wizard().SetSelectedCategoryColumn(4);
  // Category and memo are both put on the Note column. The profile holds one role for each header,
  // so the memo, which comes later, is what gets saved.
  Wizard().SetSelectedMemoColumn(4);
  Wizard().SetInvertAmounts(true);
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  ImportReviewViewModel* review = Wizard().ReviewViewModel();
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  WaitUntil([review] { return !review->IsBusy(); });
  // The profile is stored as part of a successful apply; choosing the columns alone does not save
  // it.
  WaitFor(review->NextOrApplyAsync());
  EXPECT_FALSE(Wizard().IsReviewOpen());

  // Found whatever the letter case of the account; a later role on the same header wins.
  const std::optional<BankFileImportProfile> saved =
      WaitFor(screen_.config->LoadBankFileImportProfileAsync(QStringLiteral("assets:CHECKING")));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->InvertAmounts, true);
  EXPECT_EQ(saved->Delimiter, QChar(u','));
  // Keyed by header text and not by position, so the profile still fits a file whose columns have
  // moved.
  const BankFileImportProfile::ColumnMapping expected{
      {"Booked", "Date"}, {"Text", "Description"}, {"Value", "Amount"}, {"Note", "Memo"}};
  EXPECT_EQ(saved->ColumnMappings, expected);

  // The next file of the account: its headers are read and detected, and the account's profile
  // laid over them as it is picked (the header's letter case does not matter); confirming the
  // account again keeps them.
  Wizard().SetInvertAmounts(false);
  // Detection alone would take Date in column 1 and Amount in column 5. The profile knows Booked
  // as the date and Value as the amount, so columns 4 and 3 win.
  const QString next = screen_.Statement(QStringLiteral("checking-april.csv"),
                                         "Date,TEXT,value,booked,Amount\n2024-04-01,A,1,x,2\n");
  Pick(next);
  EXPECT_EQ(Wizard().SelectedDateColumn(), 4);
  EXPECT_EQ(Wizard().SelectedAmountColumn(), 3);
  // The setting was switched off just before the file was picked, so finding it on proves that it
  // came from the profile.
  EXPECT_TRUE(Wizard().InvertAmounts());
  WaitFor(Wizard().OnAccountConfirmedAsync(QStringLiteral("Assets:Checking")));
  EXPECT_EQ(Wizard().SelectedDateColumn(), 4);
  EXPECT_EQ(Wizard().SelectedDescriptionColumn(), 2);
  EXPECT_EQ(Wizard().SelectedAmountColumn(), 3);
  EXPECT_TRUE(Wizard().InvertAmounts());
  // An account typed but not among the suggestions loads nothing.
  WaitFor(Wizard().OnAccountConfirmedAsync(QStringLiteral("assets:checking")));
  // The expense and income accounts of the journal are not suggested as the account of a
  // statement.
  EXPECT_EQ(Wizard().AvailableAccountNames(), QStringList({"Assets:Checking", "Liabilities:Visa"}));
}

TEST_F(BankFileImportViewModelTest, AnOfx2StatementIsReadShownIndentedAndSavesNoProfile) {
  // Values wrapped onto lines of their own and a CDATA memo, as some OFX 2.x writers put them.
  const QString path = screen_.Statement(
      QStringLiteral("bank.ofx"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?OFX OFXHEADER=\"200\" VERSION=\"220\"?>\n"
      "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST><STMTTRN>\n"
      "<DTPOSTED>\n20240301\n</DTPOSTED>\n<TRNAMT>\n-4.50\n</TRNAMT>\n"
      "<FITID>\nA1\n</FITID>\n<NAME>\nCoffee\n</NAME>\n<MEMO><![CDATA[Card & PIN]]></MEMO>\n"
      "</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
  // The line breaks around the wrapped values must be stripped, or neither the date nor the amount
  // would parse and the id would not equal A1.
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_EQ(Wizard().DroppedRowCount(), 0);
  const std::vector<BankRecord>& rows = *review->Accounts().at(0).BankRecords;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].BankId, "A1");
  EXPECT_EQ(rows[0].Payee, "Coffee");
  // Inside CDATA the ampersand is plain text and reaches the memo unchanged.
  EXPECT_EQ(rows[0].Memo, "Card & PIN");
  EXPECT_EQ(rows[0].Outflow, D("4.50"));
  const QString raw = review->RawDataTabs().at(0).Content;
  // The XML declaration is left out of the shown text, while the OFX instruction stays as its
  // first line.
  EXPECT_TRUE(
      raw.startsWith(u"<?OFX OFXHEADER=\"200\" VERSION=\"220\"?>\n<OFX>\n  <BANKMSGSRSV1>\n"))
      << raw.toStdString();
  // Two spaces for each level: STMTTRN lies five levels below OFX and gets ten, its children
  // twelve. The line breaks inside a value are kept as they were.
  EXPECT_TRUE(raw.contains(u"          <STMTTRN>\n            <DTPOSTED>\n20240301\n</DTPOSTED>\n"))
      << raw.toStdString();

  WaitFor(review->NextOrApplyAsync());
  // The description of the change names the format and the file without its folder.
  EXPECT_EQ(screen_.changes.last(), "Import from OFX: bank.ofx");
  EXPECT_EQ(screen_.records_shown, 1);
  // An OFX file has no columns to map, so the apply leaves no profile behind.
  EXPECT_FALSE(
      WaitFor(screen_.config->LoadBankFileImportProfileAsync(QStringLiteral("Assets:Checking")))
          .has_value());
}

TEST_F(BankFileImportViewModelTest, AFailedApplyKeepsTheReviewOpenAndGoesNoFurther) {
  const QString path = screen_.Statement(QStringLiteral("checking.csv"), kChecking);
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr);
  // The matched Grocer record changes on disk behind the journal's back: the write is refused.
  QByteArray text = screen_.Read(QStringLiteral("main.journal"));
  // Has to happen after the review has been built: the review then holds a Grocer record that no
  // longer agrees with the file on disk.
  text.replace("2024-03-02 Grocer", "2024-03-02 Grocer and more");
  screen_.Write(QStringLiteral("main.journal"), text);
  // Changes noted up to this point are set aside, so that the loop below looks only at those added
  // by the apply.
  const QStringList changes_before = screen_.changes;

  WaitFor(review->NextOrApplyAsync());
  EXPECT_TRUE(Wizard().IsReviewOpen());
  // The very same review stays open, so the choices made in it are not lost.
  EXPECT_EQ(Wizard().ReviewViewModel(), review);
  EXPECT_FALSE(review->ErrorMessage().isEmpty());
  EXPECT_EQ(screen_.records_shown, 0);
  for (const QString& change : screen_.changes.mid(changes_before.size())) {
    EXPECT_FALSE(change.startsWith(u"Import from")) << change.toStdString();
  }
  // The profile must not be stored when the journal was not written.
  EXPECT_FALSE(
      WaitFor(screen_.config->LoadBankFileImportProfileAsync(QStringLiteral("Assets:Checking")))
          .has_value());
  // A successful apply clears the path; after a failed one it is kept so that the user can try
  // again.
  EXPECT_EQ(Wizard().FilePath(), path);
}

TEST_F(BankFileImportViewModelTest, BackFromTheReviewKeepsTheWizardAsItWas) {
  const QString path = screen_.Statement(QStringLiteral("checking.csv"), kChecking);
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr);
  // Going back discards the review, so the local pointer is not used after this call.
  review->GoBack();
  EXPECT_FALSE(Wizard().IsReviewOpen());
  EXPECT_EQ(Wizard().ReviewViewModel(), nullptr);
  EXPECT_EQ(Wizard().FilePath(), path);
  // The file, the columns and the account are still set, so Next is open without picking again.
  EXPECT_TRUE(Wizard().CanGoNext());
}

TEST_F(BankFileImportViewModelTest, DelimiterIndexAndResetKeepWhatTheyShould) {
  QSignalSpy spy(&Wizard(), &BankFileImportViewModel::selectedDelimiterIndexChanged);
  Wizard().SetSelectedDelimiterIndex(1);
  EXPECT_EQ(Wizard().Delimiter(), QChar(u';'));
  Wizard().SetSelectedDelimiterIndex(2);
  EXPECT_EQ(Wizard().Delimiter(), QChar(u'\t'));
  // An index outside the list falls back to the comma at index 0. The selection therefore goes
  // from 1 to 2 to 0, which makes three signals.
  Wizard().SetSelectedDelimiterIndex(7);
  EXPECT_EQ(Wizard().Delimiter(), QChar(u','));
  EXPECT_EQ(Wizard().SelectedDelimiterIndex(), 0);
  EXPECT_EQ(spy.count(), 3);

  // A semicolon file is read with the delimiter its first line uses; choosing another reads the
  // header again, and so does choosing it back.
  Pick(screen_.Statement(QStringLiteral("semi.csv"), "Date;Description;Amount\n"));
  EXPECT_EQ(Wizard().Delimiter(), QChar(u';'));
  const QStringList three{"(Not mapped)", "Date", "Description", "Amount"};
  EXPECT_EQ(Wizard().AvailableColumns(), three);
  EXPECT_EQ(Wizard().SelectedDateColumn(), 1);
  Wizard().SetSelectedDelimiterIndex(0);
  // The setter returns before the header has been read again, so the new columns have to be waited
  // for. Split at commas, the line is a single header, which makes two entries with "(Not
  // mapped)".
  ASSERT_TRUE(WaitUntil([&] { return Wizard().AvailableColumns().size() == 2; }));
  EXPECT_EQ(Wizard().AvailableColumns(), QStringList({"(Not mapped)", "Date;Description;Amount"}));
  // The word Amount is now just a part of one long header, and that does not make an amount
  // column.
  EXPECT_EQ(Wizard().SelectedAmountColumn(), -1);
  Wizard().SetSelectedDelimiterIndex(1);
  ASSERT_TRUE(WaitUntil([&] { return Wizard().AvailableColumns() == three; }));
  // The next comma file is read with commas again.
  Pick(screen_.Statement(QStringLiteral("comma.csv"), "Date,Description,Amount\n"));
  // Each picked file has its delimiter detected anew, so the semicolon chosen for the last one
  // does not carry over.
  EXPECT_EQ(Wizard().Delimiter(), QChar(u','));
  EXPECT_EQ(Wizard().AvailableColumns(), three);
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  Wizard().Reset();
  // Reset forgets what belongs to the file but keeps the account, which suits importing several
  // files into the same one.
  EXPECT_EQ(Wizard().DefaultAccount(), "Assets:Checking");
  EXPECT_EQ(Wizard().FilePath(), std::nullopt);
  EXPECT_TRUE(Wizard().AvailableColumns().isEmpty());
  EXPECT_EQ(Wizard().SelectedDateColumn(), -1);
  EXPECT_FALSE(Wizard().CanGoNext());
}

TEST(BankFileTextTest, AnXmlStatementIsIndentedAndAnSgmlOneShownAsRead) {
  const QString xml = QStringLiteral(
      "<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><OFX><STMTTRN><TRNAMT>-5.00</TRNAMT>"
      "<MEMO><![CDATA[a & b]]></MEMO></STMTTRN></OFX>");
  // Elements with children are spread over lines, an element with just a value stays on one, and
  // the CDATA section is not turned into escaped text.
  EXPECT_EQ(BankFileImportViewModel::IndentOfxText(xml),
            "<?OFX OFXHEADER=\"200\"?>\n"
            "<OFX>\n"
            "  <STMTTRN>\n"
            "    <TRNAMT>-5.00</TRNAMT>\n"
            "    <MEMO><![CDATA[a & b]]></MEMO>\n"
            "  </STMTTRN>\n"
            "</OFX>\n");
  // TRNAMT and STMTTRN are never closed, so this is not XML and the text comes back unchanged.
  const QString sgml = QStringLiteral("OFXHEADER:100\n\n<OFX>\n<STMTTRN>\n<TRNAMT>-5.00\n</OFX>\n");
  EXPECT_EQ(BankFileImportViewModel::IndentOfxText(sgml), sgml);
}

TEST(BankFileTextTest, RecordLinesFollowQuotedLineBreaks) {
  // The byte-order mark stands in a literal of its own because the A after it would otherwise be
  // read as another hex digit. The mark is not part of the first record's text.
  const auto lines =
      BankFileImportViewModel::CsvRecordLines(QStringLiteral("\xFEFF"
                                                             "A,B\r\n1,\"two\nlines\"\r\n\r\n3,x"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Text, "A,B");
  EXPECT_EQ(lines[1].Line, 2);
  EXPECT_EQ(lines[1].Text, "1,\"two\nlines\"");
  EXPECT_EQ(lines[2].Line, 4);
  // A blank line stays in the list as an empty record, and it is left to the caller to skip it.
  EXPECT_EQ(lines[2].Text, "");
  EXPECT_EQ(lines[3].Line, 5);
}

// ---- the import service ----

TEST_F(BankFileImportViewModelTest, TheMenuRoadShowsTheRegisterWhenThePickerIsCancelled) {
  // An empty answer from the dialog stands for a cancelled picker.
  screen_.dialogs->next_file.reset();
  WaitFor(screen_.service->NavigateToImportCommand()->ExecuteAsync());
  EXPECT_EQ(screen_.sections, QStringList({"Records"}));
  EXPECT_EQ(screen_.navigator->CurrentView(), screen_.wizard.get());
  EXPECT_EQ(screen_.navigator->Title(), "Import");

  // The new-journal road stays on the wizard, in new-journal mode.
  WaitFor(screen_.service->NewJournalFromFileCommand()->ExecuteAsync());
  // The list has not grown: cancelling the picker here does not lead to the register.
  EXPECT_EQ(screen_.sections, QStringList({"Records"}));
  EXPECT_EQ(screen_.navigator->CurrentView(), screen_.wizard.get());
  EXPECT_TRUE(Wizard().IsNewJournalMode());
  // The menu's road resets it out of that mode.
  WaitFor(screen_.service->NavigateToImportCommand()->ExecuteAsync());
  EXPECT_FALSE(Wizard().IsNewJournalMode());
}

TEST_F(BankFileImportViewModelTest, ANewJournalIsMadeFromTheRowsOfOneAccount) {
  // Set before the command, because the command opens the picker itself.
  screen_.dialogs->next_file = screen_.Statement(QStringLiteral("checking.csv"), kChecking);
  WaitFor(screen_.service->NewJournalFromFileCommand()->ExecuteAsync());
  // No accounts are loaded for a new journal: a typed path is enough.
  EXPECT_TRUE(Wizard().AvailableAccountNames().isEmpty());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Bank"));
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  // There is no review on this road: Next hands the records straight to the journal service.
  ASSERT_EQ(screen_.journals->created.size(), 1u);
  const NotingJournalService::Created& created = screen_.journals->created[0];
  // All four rows arrive, including Grocer and Gym, because they are not compared with the journal
  // that is loaded.
  EXPECT_EQ(created.records.size(), 4u);
  EXPECT_EQ(created.source, "CSV");
  EXPECT_EQ(created.message, "Import from CSV");
  EXPECT_TRUE(created.accounts.contains(u"Assets:Bank"));
  EXPECT_EQ(screen_.sections, QStringList({"Records"}));
  EXPECT_FALSE(Wizard().IsReviewOpen());
  EXPECT_FALSE(screen_.service->IsLoading());

  // The wizard still holds the file and the account, so Next can run again, this time against a
  // service that fails.
  screen_.journals->result = Error{ErrorCode::Sync::NoJournal, QStringLiteral("disk full")};
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  EXPECT_EQ(screen_.service->ErrorMessageText(), "disk full");
  // A failed creation does not move on to the register: the single entry is from the successful
  // run before.
  EXPECT_EQ(screen_.sections, QStringList({"Records"}));
}

// ---- end to end over a journal folder with git ----

class BankFileImportEndToEndTest : public ::testing::Test {
 protected:
  // This fixture loads nothing itself, because the test needs the folder to be under git and asks
  // for that in its own call.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

TEST_F(BankFileImportEndToEndTest, ImportingAStatementTwiceAddsItOnce) {
  ASSERT_TRUE(screen_.Load(kJournal, true));
  const QString statement = screen_.Statement(QStringLiteral("checking.csv"), kChecking);
  BankFileImportViewModel& wizard = *screen_.wizard;

  // One full pass along the menu's road, used for both imports so that they differ only in what
  // the journal already holds. The checks inside are EXPECT because ASSERT cannot be used in a
  // function that returns a value; the caller tests the pointer.
  const auto import_once = [&]() -> ImportReviewViewModel* {
    screen_.dialogs->next_file = statement;
    WaitFor(screen_.service->NavigateToImportCommand()->ExecuteAsync());
    EXPECT_EQ(screen_.navigator->CurrentView(), &wizard);
    wizard.SetDefaultAccount(QStringLiteral("Assets:Checking"));
    WaitFor(wizard.OnAccountConfirmedAsync(QStringLiteral("Assets:Checking")));
    WaitFor(wizard.GoNextCommand()->ExecuteAsync());
    ImportReviewViewModel* review = wizard.ReviewViewModel();
    if (review) WaitUntil([review] { return !review->IsBusy(); });
    return review;
  };

  ImportReviewViewModel* first = import_once();
  ASSERT_NE(first, nullptr) << wizard.ErrorMessageText().toStdString();
  EXPECT_EQ(first->NewCount(), 2);  // Coffee and Salary
  WaitFor(first->NextOrApplyAsync());
  EXPECT_FALSE(wizard.IsReviewOpen());
  EXPECT_EQ(screen_.records_shown, 1);
  // The commit can come later than the end of the apply, so its subject is polled for instead of
  // read once.
  EXPECT_TRUE(WaitUntil([&] {
    return screen_.LastCommitSubject() == u"Import from CSV: checking.csv";
  })) << screen_.LastCommitSubject().toStdString();
  // The wizard is ready for the next file of the same account.
  EXPECT_EQ(wizard.FilePath(), std::nullopt);
  EXPECT_EQ(wizard.DefaultAccount(), "Assets:Checking");
  // Kept as raw bytes for the comparison after the second import.
  const QByteArray after_first = screen_.Read(QStringLiteral("main.journal"));
  EXPECT_TRUE(after_first.contains("Coffee"));
  EXPECT_TRUE(after_first.contains("Salary"));
  // Lets hledger itself judge the written file, independently of the program's own reader.
  const HledgerRun check =
      RunHledger({"-f", screen_.Path(QStringLiteral("main.journal")), "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();

  ImportReviewViewModel* second = import_once();
  ASSERT_NE(second, nullptr) << wizard.ErrorMessageText().toStdString();
  // Grocer and Gym match as before, and Coffee and Salary now match the records written by the
  // first import.
  EXPECT_EQ(second->MatchedCount(), 4);
  EXPECT_EQ(second->NewCount(), 0);
  EXPECT_EQ(second->ConflictCount(), 0);
  WaitFor(second->NextOrApplyAsync());
  // Applying a review in which each row matches must not change a byte, not even in spacing.
  EXPECT_EQ(screen_.Read(QStringLiteral("main.journal")), after_first);
}

}  // namespace bank_file_import_view_model_test
}  // namespace quintavel::testing
