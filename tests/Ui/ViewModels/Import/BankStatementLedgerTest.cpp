#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/AccountMappingRowViewModel.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {
namespace {

using review_fixtures::ScopedLocale;

// A balance's amounts as number and commodity, whichever side the commodity is written on.
QStringList Amounts(const QString& balance) {
  QStringList amounts;
  for (QString part : balance.split(u',')) {
    part = part.trimmed();
    QString number;
    QString commodity;
    for (const QChar c : part) {
      if (c.isDigit() || c == u'.' || c == u'-') {
        number += c;
      } else if (!c.isSpace()) {
        commodity += c;
      }
    }
    amounts.append(number + u' ' + commodity);
  }
  amounts.sort();
  return amounts;
}

constexpr char kUsdJournal[] =
    "account Assets:Checking\n"
    "account Assets:Savings\n"
    "account Expenses:Food\n"
    "account Equity:Opening Balances\n"
    "\n"
    "2024-03-01 Opening\n"
    "    Assets:Checking    900.00 USD\n"
    "    Assets:Savings    5000.00 USD\n"
    "    Equity:Opening Balances\n";

// A checking and a savings statement in one file, as banks export them; the checking ledger
// balance is 900 - 50 + 150.
constexpr char kTwoStatements[] =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1>\n"
    "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>1001<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240302<DTEND>20240310\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240303<TRNAMT>-50.00<FITID>C1<NAME>Grocer</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240305<TRNAMT>150.00<FITID>C2<NAME>Refund</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>1000.00<DTASOF>20240310</LEDGERBAL></STMTRS>\n"
    "</STMTTRNRS>\n"
    "<STMTTRNRS><TRNUID>2<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>2002<ACCTTYPE>SAVINGS</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240302<DTEND>20240310\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240304<TRNAMT>7.25<FITID>S1<NAME>Interest</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>5007.25<DTASOF>20240310</LEDGERBAL></STMTRS>\n"
    "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";

class BankStatementLedgerTest : public ::testing::Test {
 protected:
  BankFileImportViewModel& Wizard() { return *screen_.wizard; }

  ImportReviewViewModel* Review(const QString& path, const QString& account) {
    return screen_.OpenReview(path, account);
  }
  QString Journal() const {
    return QString::fromUtf8(screen_.Read(QStringLiteral("main.journal")));
  }
  // Imports the hledger journal `source` with every account kept as it is named, and applies the
  // review account by account.
  void ImportJournalThroughReview(const QString& source) {
    HledgerImportViewModel& page = *screen_.hledger;
    WaitFor(page.ImportAsync(source));
    AccountMappingStepViewModel* step = page.MappingStepViewModel();
    ASSERT_NE(step, nullptr) << page.ErrorMessageText().toStdString();
    for (int i = 0; i < step->Accounts().rowCount(); ++i) {
      step->Accounts().At(i)->SetTargetAccount(step->Accounts().At(i)->SourceAccount());
    }
    WaitFor(step->NextCommand()->ExecuteAsync());
    ASSERT_TRUE(WaitUntil([&] { return page.IsReviewOpen(); }));
    ImportReviewViewModel* review = page.ReviewViewModel();
    for (std::size_t k = 0; k < review->Accounts().size() && page.IsReviewOpen(); ++k) {
      WaitUntil([review] { return !review->IsBusy(); });
      WaitFor(review->NextOrApplyAsync());
    }
    ASSERT_TRUE(WaitUntil([&] { return !page.IsReviewOpen(); }))
        << review->ErrorMessage().toStdString();
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

TEST_F(BankStatementLedgerTest, ASecondStatementOfTheFileStaysOutOfTheChosenAccount) {
  ASSERT_TRUE(screen_.Load(kUsdJournal));
  const QString before = Journal();
  ImportReviewViewModel* review =
      Review(screen_.Statement(QStringLiteral("both.ofx"), kTwoStatements),
             QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_EQ(review->Rows().Typed().size(), 2u);
  EXPECT_TRUE(review->WarningMessage().contains(u"2 statements"))
      << review->WarningMessage().toStdString();
  WaitFor(review->NextOrApplyAsync());
  ASSERT_FALSE(Wizard().IsReviewOpen());

  const QString after = Journal();
  EXPECT_TRUE(KeepsEveryLine(before, after)) << after.toStdString();
  EXPECT_FALSE(after.contains(u"Interest"));
  // Written in the account's own commodity: one balance, the bank's.
  const QMap<QString, QString> balances = HledgerBalances(screen_.Path("main.journal"));
  EXPECT_EQ(balances.value("Assets:Checking"), "1000.00 USD") << after.toStdString();
  EXPECT_EQ(balances.value("Assets:Savings"), "5000.00 USD");
}

TEST_F(BankStatementLedgerTest, DottedDayFirstDatesAreReadFromTheirColumn) {
  ASSERT_TRUE(screen_.Load(
      "account Assets:Giro\naccount Expenses:Food\n\n"
      "2013-01-02 Bakery\n    Assets:Giro    EUR -3.20\n    Expenses:Food    EUR 3.20\n"));
  const QString before = Journal();
  // Semicolons, found in the first line; decimal commas; days both below and above 12.
  const QString path = screen_.Statement(QStringLiteral("giro.csv"),
                                         "Date;Description;Amount\n"
                                         "08.01.2013;Supermarkt;-12,50\n"
                                         "11.02.2013;Miete;-500,00\n"
                                         "28.01.2013;Gehalt;1200,00\n");
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Giro"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_EQ(Wizard().Delimiter(), QChar(u';'));
  WaitFor(review->NextOrApplyAsync());

  const QString after = Journal();
  EXPECT_TRUE(KeepsEveryLine(before, after)) << after.toStdString();
  EXPECT_TRUE(after.contains(u"2013-01-08")) << after.toStdString();
  EXPECT_TRUE(after.contains(u"2013-02-11")) << after.toStdString();
  EXPECT_FALSE(after.contains(u"2013-08-01"));
  const QMap<QString, QString> balances = HledgerBalances(screen_.Path("main.journal"));
  EXPECT_EQ(balances.value("Assets:Giro"), "EUR 684.30") << after.toStdString();
}

TEST_F(BankStatementLedgerTest, DatesNoNumberSettlesAskForTheFormatBeforeTheReview) {
  ASSERT_TRUE(screen_.Load("account Assets:Giro\n"));
  const QString path = screen_.Statement(
      QStringLiteral("giro.csv"), "Date;Description;Amount\n08.01.2013;A;-1\n09.02.2013;B;-2\n");
  ImportReviewViewModel* review = Review(path, QStringLiteral("Assets:Giro"));
  EXPECT_EQ(review, nullptr);
  EXPECT_TRUE(Wizard().ErrorMessageText().contains(u"date format"))
      << Wizard().ErrorMessageText().toStdString();
  // Told the order, the same file goes on.
  Wizard().SetDateFormat(QStringLiteral("dd.MM.yyyy"));
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  ASSERT_NE(Wizard().ReviewViewModel(), nullptr) << Wizard().ErrorMessageText().toStdString();
}

// A second statement that begins part-way through 5 March lists only the last of that day's
// three records: nothing of the journal goes, and the new rows come in once.
TEST_F(BankStatementLedgerTest, AnOverlappingStatementStartingMidDayDeletesNothing) {
  ASSERT_TRUE(screen_.Load(
      "account Assets:Checking\naccount Expenses:Food\n\n"
      "2024-03-05 Bakery\n    Assets:Checking    $-3.00\n    Expenses:Food    $3.00\n\n"
      "2024-03-05 Grocer\n    Assets:Checking    $-20.00\n    Expenses:Food    $20.00\n\n"
      "2024-03-05 Cafe\n    Assets:Checking    $-4.00\n    Expenses:Food    $4.00\n"));
  ImportReviewViewModel* review =
      Review(screen_.Statement(QStringLiteral("second.csv"),
                               "Date,Description,Amount\n2024-03-05,Cafe,-4.00\n"
                               "2024-03-06,Books,-15.00\n"),
             QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  WaitFor(review->NextOrApplyAsync());
  // The records the statement does not list stay as they were, line for line.
  const QString after = Journal();
  for (const char* kept : {"2024-03-05 Bakery\n    Assets:Checking    $-3.00\n",
                           "2024-03-05 Grocer\n    Assets:Checking    $-20.00\n"}) {
    EXPECT_TRUE(after.contains(QString::fromUtf8(kept))) << after.toStdString();
  }
  EXPECT_EQ(after.count(u"Books"), 1);
  EXPECT_EQ(HledgerBalances(screen_.Path("main.journal")).value("Assets:Checking"), "$-42.00");
}

// A new journal from a statement whose rows carry the bank's balance opens at that balance.
TEST_F(BankStatementLedgerTest, ANewJournalFromABalanceColumnShowsTheBanksBalance) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  screen_.dialogs->next_file = screen_.Statement(QStringLiteral("checking.csv"),
                                                 "Date,Description,Amount,Balance\n"
                                                 "2024-03-06,Books,-15.00,4576.97\n"
                                                 "2024-03-05,Cafe,-4.00,4591.97\n"
                                                 "2024-03-01,Salary,1000.00,4595.97\n");
  WaitFor(screen_.service->NewJournalFromFileCommand()->ExecuteAsync());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Bank"));
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  ASSERT_EQ(screen_.journals->created.size(), 1u) << Wizard().ErrorMessageText().toStdString();
  const NotingJournalService::Created& created = screen_.journals->created[0];
  EXPECT_EQ(created.records.size(), 4u);
  EXPECT_TRUE(created.accounts.contains(u"Equity:Opening Balances"));

  QTemporaryDir folder;
  ASSERT_TRUE(WaitFor(JournalWriter::WriteToJournalFolderAsync(
                          screen_.files, folder.path(), created.records, created.accounts,
                          created.categories, created.source, QStringLiteral("$")))
                  .IsOk());
  const QMap<QString, QString> balances = HledgerBalances(folder.filePath("main.journal"));
  EXPECT_EQ(balances.value("Assets:Bank"), "$4576.97");
  EXPECT_EQ(balances.value("Equity:Opening Balances"), "$-3595.97");
}

// An OFX statement's ledger balance does the same for a new journal.
TEST_F(BankStatementLedgerTest, ANewJournalFromAnOfxStatementOpensAtItsLedgerBalance) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  screen_.dialogs->next_file = screen_.Statement(QStringLiteral("both.ofx"), kTwoStatements);
  WaitFor(screen_.service->NewJournalFromFileCommand()->ExecuteAsync());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
  ASSERT_EQ(screen_.journals->created.size(), 1u) << Wizard().ErrorMessageText().toStdString();
  const NotingJournalService::Created& created = screen_.journals->created[0];
  QTemporaryDir folder;
  ASSERT_TRUE(WaitFor(JournalWriter::WriteToJournalFolderAsync(
                          screen_.files, folder.path(), created.records, created.accounts,
                          created.categories, created.source, QStringLiteral("$")))
                  .IsOk());
  const QMap<QString, QString> balances = HledgerBalances(folder.filePath("main.journal"));
  EXPECT_EQ(balances.value("Assets:Checking"), "$1000.00");
  EXPECT_FALSE(balances.contains("Assets:Savings"));
}

// An hledger journal in USD with shares and a transfer whose other side the journal already
// holds (as a statement of that account brought it in): the shares stay shares, every amount
// stays in USD, and the transfer is one record.
TEST_F(BankStatementLedgerTest, AnHledgerJournalKeepsItsCommoditiesAndWritesATransferOnce) {
  ASSERT_TRUE(screen_.Load(
      "account Assets:Savings\naccount Assets:Spending\naccount Expenses:Uncategorized\n"
      "account Equity:Opening Balances\n\n"
      "2024-03-01 Opening\n    Assets:Spending    5000.00 USD\n    Equity:Opening Balances\n\n"
      "2024-03-04 Transfer in\n    Assets:Savings    100.00 USD\n"
      "    Expenses:Uncategorized\n"));
  const QString before = Journal();
  const QString source = screen_.Statement(
      QStringLiteral("books.journal"),
      "2024-03-01 Opening\n    Assets:Spending    5000.00 USD\n    Equity:Opening Balances\n\n"
      "2024-03-04 Transfer\n    Assets:Spending    -100.00 USD\n    Assets:Savings    100.00 "
      "USD\n\n"
      "2024-03-06 Gift of shares\n    Assets:Brokerage    10.00 ITOT\n    Income:Gifts\n");
  ASSERT_NO_FATAL_FAILURE(ImportJournalThroughReview(source));

  const QString after = Journal();
  EXPECT_EQ(after.count(u"Opening\n"), 1) << after.toStdString();
  const QMap<QString, QString> ours = HledgerBalances(screen_.Path("main.journal"));
  const QMap<QString, QString> theirs = HledgerBalances(source);
  for (const char* account : {"Assets:Brokerage", "Assets:Savings", "Assets:Spending"}) {
    EXPECT_EQ(Amounts(ours.value(account)), Amounts(theirs.value(account))) << account << "\n"
                                                                            << after.toStdString();
  }
  // The journal's record took the other side: nothing is left uncategorized, nothing doubled.
  EXPECT_FALSE(ours.contains("Expenses:Uncategorized")) << after.toStdString();
  EXPECT_FALSE(ours.contains("Expenses:Assets:Savings")) << after.toStdString();
  EXPECT_FALSE(after.contains(u"$")) << after.toStdString();
}

// A new row's amounts are written the way the journal writes that commodity (here the number
// first, as the directive and the records show it, not the program's symbol-first form), one
// blank line from the record before it, and the records the statement does not change keep
// their bytes.
TEST_F(BankStatementLedgerTest, ANewRowIsWrittenInTheJournalsStyle) {
  const QString before =
      "account Assets:Checking\naccount Expenses:Food\ncommodity 1,000.00 USD\n\n"
      "2024/03/01 Bakery\n    Assets:Checking    -3.00 USD\n    Expenses:Food\n\n"
      "2024-03-05 Grocer\n    Assets:Checking    -20.00 USD\n    Expenses:Food    20.00 USD\n";
  ASSERT_TRUE(screen_.Load(before.toUtf8()));
  ImportReviewViewModel* review =
      Review(screen_.Statement(QStringLiteral("march.csv"),
                               "Date,Description,Amount\n2024-03-06,Landlord,-1234.50\n"),
             QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  WaitFor(review->NextOrApplyAsync());
  const QString after = Journal();
  EXPECT_TRUE(after.startsWith(before + QStringLiteral("\n2024-03-06 Landlord\n")))
      << after.toStdString();
  EXPECT_TRUE(after.contains(u" -1,234.50 USD  ; import:")) << after.toStdString();
  EXPECT_TRUE(after.contains(u" 1,234.50 USD\n")) << after.toStdString();
  EXPECT_FALSE(after.contains(u"\n\n\n")) << after.toStdString();
  EXPECT_EQ(HledgerBalances(screen_.Path("main.journal")).value("Assets:Checking"), "-1257.50 USD")
      << after.toStdString();
}

// A transfer from a dollar account to a euro account is written once, each account holding what
// the source holds: with both sides new to the journal, and with the euro side already in it
// against a category (as the savings statement brought it in).
TEST_F(BankStatementLedgerTest, ATransferAcrossTwoCommoditiesIsWrittenOnce) {
  for (const bool savings_known : {false, true}) {
    SCOPED_TRACE(savings_known ? "the euro side in the journal" : "both sides new");
    ASSERT_TRUE(screen_.Load(
        QByteArray("account Assets:Checking\naccount Assets:Savings\n"
                   "account Expenses:Uncategorized\naccount Equity:Opening Balances\n\n"
                   "2024-03-01 Opening\n    Assets:Checking    900.00 USD\n"
                   "    Equity:Opening Balances\n") +
        (savings_known ? "\n2024-03-04 Deposit\n    Assets:Savings    92.00 EUR\n"
                         "    Expenses:Uncategorized\n"
                       : "")));
    const QString source = screen_.Statement(QStringLiteral("books.journal"),
                                             "2024-03-04 To savings\n"
                                             "    Assets:Checking    -100.00 USD\n"
                                             "    Assets:Savings    92.00 EUR\n");
    ASSERT_NO_FATAL_FAILURE(ImportJournalThroughReview(source));

    const QString after = Journal();
    const QMap<QString, QString> balances = HledgerBalances(screen_.Path("main.journal"));
    EXPECT_EQ(Amounts(balances.value("Assets:Checking")), QStringList{"800.00 USD"})
        << after.toStdString();
    EXPECT_EQ(Amounts(balances.value("Assets:Savings")), QStringList{"92.00 EUR"})
        << after.toStdString();
    EXPECT_FALSE(balances.contains("Expenses:Uncategorized")) << after.toStdString();
  }
}

}  // namespace
}  // namespace quintavel::testing
