#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>
#include <QProcess>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

// Statements as banks write them, imported through the wizard, the review and the apply into a
// journal folder under git, then read back by hledger.
namespace quintavel::testing {
namespace bank_exports_test {

using review_fixtures::ScopedLocale;

constexpr char kBooks[] =
    "commodity $1,000.00\n"
    "commodity 1.000,00 EUR\n"
    "account Assets:Checking\n"
    "account Assets:Giro\n"
    "account Expenses:Food\n"
    "account Equity:Opening Balances\n"
    "\n"
    "2024-02-29 Opening\n"
    "    Assets:Checking    $1,000.00\n"
    "    Equity:Opening Balances\n"
    "\n"
    "2024-02-29 Opening\n"
    "    Assets:Giro    1.000,00 EUR\n"
    "    Equity:Opening Balances\n";

// OFX 1.02 in its SGML form as a US bank sends it: CRLF line ends, a Windows code page, leaf
// elements left open, dates with a time zone and without a time, and a credit-card statement
// after the checking one. `{LIST}` stands for the checking statement's transactions.
constexpr char kSgmlTemplate[] =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
    "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
    "<DTSERVER>20240320120000[-5:EST]\r\n<LANGUAGE>ENG\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n"
    "<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n"
    "</STATUS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n<BANKACCTFROM>\r\n<BANKID>121000248\r\n"
    "<ACCTID>1234567890\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n"
    "<DTSTART>20240301\r\n<DTEND>20240320\r\n{LIST}</BANKTRANLIST>\r\n"
    "<LEDGERBAL>\r\n<BALAMT>{BALANCE}\r\n<DTASOF>20240320\r\n</LEDGERBAL>\r\n</STMTRS>\r\n"
    "</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n<CREDITCARDMSGSRSV1>\r\n<CCSTMTTRNRS>\r\n<TRNUID>2\r\n"
    "<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<CCSTMTRS>\r\n<CURDEF>USD\r\n"
    "<CCACCTFROM>\r\n<ACCTID>4111111111111111\r\n</CCACCTFROM>\r\n<BANKTRANLIST>\r\n"
    "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20240303\r\n<TRNAMT>-99.99\r\n<FITID>CC1\r\n"
    "<NAME>AMAZON\r\n</STMTTRN>\r\n</BANKTRANLIST>\r\n</CCSTMTRS>\r\n</CCSTMTTRNRS>\r\n"
    "</CREDITCARDMSGSRSV1>\r\n</OFX>\r\n";

QByteArray Transaction(const char* posted, const char* amount, const char* fitid,
                       const char* name) {
  return QByteArray("<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>") + posted + "\r\n<TRNAMT>" +
         amount + "\r\n<FITID>" + fitid + "\r\n<NAME>" + name + "\r\n</STMTTRN>\r\n";
}

QByteArray SgmlStatement(const QByteArray& transactions, const char* balance) {
  return QByteArray(kSgmlTemplate).replace("{LIST}", transactions).replace("{BALANCE}", balance);
}

// The first download, 1 to 10 March.
const QByteArray kMarchFirst =
    Transaction("20240302120000[-5:EST]", "-45.67", "2024030201", "Caf\xE9 Rouge") +
    Transaction("20240305", "1500.00", "2024030501", "ACME PAYROLL") +
    Transaction("20240307000000.000[-5:EST]", "-200.00", "2024030701", "CHECK 1042") +
    Transaction("20240310235959[-5:EST]", "-12.5", "2024031001", "M\xFCller & S\xF6hne");
// The next one, 7 to 20 March: two transactions again, under the same ids, and a new one.
const QByteArray kMarchSecond =
    Transaction("20240307000000.000[-5:EST]", "-200.00", "2024030701", "CHECK 1042") +
    Transaction("20240310235959[-5:EST]", "-12.5", "2024031001", "M\xFCller & S\xF6hne") +
    Transaction("20240318", "-30.00", "2024031801", "\xC9picerie No\xEBl");

class BankExportsTest : public ::testing::Test {
 protected:
  BankFileImportViewModel& Wizard() { return *screen_.wizard; }

  ImportReviewViewModel* Review(const QString& path, const QString& account) {
    Wizard().Reset();
    return screen_.OpenReview(path, account);
  }
  // Imports the file into the account with every row as the review proposes it.
  void Import(const QString& path, const QString& account) {
    ImportReviewViewModel* review = Review(path, account);
    ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
    WaitFor(review->NextOrApplyAsync());
    ASSERT_FALSE(Wizard().IsReviewOpen()) << review->ErrorMessage().toStdString();
  }
  QString Journal() const {
    return QString::fromUtf8(screen_.Read(QStringLiteral("main.journal")));
  }
  int Commits() const {
    QProcess git;
    git.setWorkingDirectory(screen_.folder.path());
    git.start(QStringLiteral("git"),
              {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")});
    git.waitForFinished(-1);
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed().toInt();
  }
  // Waits for the commit of the last change, so that the history can be counted.
  void Settle() const {
    WaitUntil([this] {
      return !QFile::exists(screen_.Path(QStringLiteral(".git/")) +
                            QLatin1String(GitService::kPendingFileName));
    });
  }
  static int HledgerCheck(const QString& path) {
    QProcess hledger;
    hledger.start(QStringLiteral("hledger"), {QStringLiteral("-f"), path, QStringLiteral("check")});
    hledger.waitForFinished(-1);
    return hledger.exitCode();
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

TEST_F(BankExportsTest, OverlappingOfxDownloadsLandOnceAtTheBanksBalance) {
  ASSERT_TRUE(screen_.Load(kBooks, true));
  const QString before = Journal();
  ASSERT_NO_FATAL_FAILURE(Import(
      screen_.Statement(QStringLiteral("march-1.ofx"), SgmlStatement(kMarchFirst, "2241.83")),
      QStringLiteral("Assets:Checking")));
  ASSERT_NO_FATAL_FAILURE(Import(
      screen_.Statement(QStringLiteral("march-2.qfx"), SgmlStatement(kMarchSecond, "2211.83")),
      QStringLiteral("Assets:Checking")));

  const QString after = Journal();
  EXPECT_TRUE(KeepsEveryLine(before, after)) << after.toStdString();
  for (const char* fitid : {"2024030201", "2024030501", "2024030701", "2024031001", "2024031801"}) {
    EXPECT_EQ(after.count(QStringLiteral("import:") + QLatin1String(fitid)), 1)
        << fitid << "\n"
        << after.toStdString();
  }
  // The code page's letters, the days as the bank wrote them, and no card row in checking.
  EXPECT_TRUE(after.contains(u"2024-03-02 Café Rouge\n")) << after.toStdString();
  EXPECT_TRUE(after.contains(u"2024-03-10 Müller & Söhne\n")) << after.toStdString();
  EXPECT_TRUE(after.contains(u"2024-03-18 Épicerie Noël\n")) << after.toStdString();
  EXPECT_FALSE(after.contains(u"AMAZON"));
  EXPECT_EQ(HledgerCheck(screen_.Path("main.journal")), 0);
  const QMap<QString, QString> balances = HledgerBalances(screen_.Path("main.journal"));
  EXPECT_EQ(balances.value("Assets:Checking"), "$2211.83") << after.toStdString();
  EXPECT_EQ(balances.value("Assets:Giro"), "1000,00 EUR");
}

// A German bank's export: byte-order mark, semicolons, decimal commas with grouping points,
// days first, a quoted memo over two lines and a closing balance line; then the next export,
// which overlaps it, in the Windows code page and without a mark.
TEST_F(BankExportsTest, EuropeanCsvExportsLandOnceWithTheirLettersAndSums) {
  ASSERT_TRUE(screen_.Load(kBooks, true));
  const QString before = Journal();
  const QString first =
      screen_.Statement(QStringLiteral("umsatz-1.csv"),
                        "\xEF\xBB\xBF"
                        "Buchungstag;Empf\xC3\xA4nger;Verwendungszweck;Betrag\r\n"
                        "02.03.2024;\"REWE Markt GmbH\";\"Kartenzahlung\r\nFiliale 123\";-45,67\r\n"
                        "05.03.2024;ACME GmbH;Gehalt M\xC3\xA4rz;1.500,00\r\n"
                        "13.03.2024;B\xC3\xA4\x63kerei;;-3,20\r\n"
                        ";;Kontostand;2.451,13\r\n");
  const QString second = screen_.Statement(QStringLiteral("umsatz-2.csv"),
                                           "Buchungstag;Empf\xE4nger;Verwendungszweck;Betrag\r\n"
                                           "13.03.2024;B\xE4\x63kerei;;-3,20\r\n"
                                           "14.03.2024;M\xFCller Getr\xE4nke;Pfand;-1.234,56\r\n");
  for (const QString& path : {first, second}) {
    SCOPED_TRACE(path.toStdString());
    Wizard().Reset();
    screen_.dialogs->next_file = path;
    WaitFor(Wizard().SelectFileCommand()->ExecuteAsync());
    Wizard().SetDefaultAccount(QStringLiteral("Assets:Giro"));
    EXPECT_EQ(Wizard().Delimiter(), QChar(u';'));
    // The German headers are the user's to map.
    Wizard().SetSelectedDateColumn(1);
    Wizard().SetSelectedDescriptionColumn(2);
    Wizard().SetSelectedMemoColumn(3);
    Wizard().SetUseSplitAmounts(false);
    Wizard().SetSelectedAmountColumn(4);
    WaitFor(Wizard().GoNextCommand()->ExecuteAsync());
    ImportReviewViewModel* review = Wizard().ReviewViewModel();
    review = Wizard().ReviewViewModel();
    ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
    WaitUntil([review] { return !review->IsBusy(); });
    WaitFor(review->NextOrApplyAsync());
    ASSERT_FALSE(Wizard().IsReviewOpen()) << review->ErrorMessage().toStdString();
  }

  const QString after = Journal();
  EXPECT_TRUE(KeepsEveryLine(before, after)) << after.toStdString();
  EXPECT_EQ(after.count(u"Bäckerei"), 1) << after.toStdString();
  EXPECT_TRUE(after.contains(u"2024-03-02 REWE Markt GmbH | Kartenzahlung Filiale 123\n"))
      << after.toStdString();
  EXPECT_TRUE(after.contains(u"2024-03-14 Müller Getränke | Pfand\n")) << after.toStdString();
  EXPECT_FALSE(after.contains(QChar(0xFFFD))) << after.toStdString();
  EXPECT_FALSE(after.contains(u"Kontostand"));
  EXPECT_EQ(HledgerCheck(screen_.Path("main.journal")), 0);
  EXPECT_EQ(HledgerBalances(screen_.Path("main.journal")).value("Assets:Giro"), "1216,57 EUR")
      << after.toStdString();
}

// Debit and credit columns with the debits signed, month-first dates, grouped amounts in
// quotes, a payee with a quote in it and a total line: the account ends at the bank's balance.
TEST_F(BankExportsTest, SignedDebitColumnsEndAtTheBanksBalance) {
  ASSERT_TRUE(screen_.Load(kBooks, true));
  ASSERT_NO_FATAL_FAILURE(
      Import(screen_.Statement(QStringLiteral("activity.csv"),
                               "Date,Description,Debit,Credit,Balance\n"
                               "03/02/2024,\"STARBUCKS #123, SEATTLE\",-4.50,,995.50\n"
                               "03/05/2024,ACME PAYROLL,,\"1,500.00\",\"2,495.50\"\n"
                               "03/13/2024,\"RENT \"\"MARCH\"\"\",\"-1,234.56\",,\"1,260.94\"\n"
                               "Total,,-1239.06,1500.00,\n"),
             QStringLiteral("Assets:Checking")));
  const QString after = Journal();
  EXPECT_TRUE(after.contains(u"2024-03-13 RENT \"MARCH\"\n")) << after.toStdString();
  EXPECT_EQ(HledgerCheck(screen_.Path("main.journal")), 0);
  EXPECT_EQ(HledgerBalances(screen_.Path("main.journal")).value("Assets:Checking"), "$1260.94")
      << after.toStdString();
}

// A file that cannot be read says so and writes nothing; one whose download broke off writes
// only what it holds whole.
TEST_F(BankExportsTest, BadFilesWriteNothingWrong) {
  ASSERT_TRUE(screen_.Load(kBooks, true));
  Settle();
  const QString before = Journal();
  const int commits = Commits();
  struct BadFile {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  const BadFile bad[] = {
      {"empty.csv", "", "CSV file is empty"},
      {"session.ofx", "<html><body>Your session has expired</body></html>\n", "missing <OFX>"},
      {"empty.qfx", "", "missing <OFX>"},
      {"short-years.csv", "Date,Description,Amount\n03/02/24,A,-1.00\n03/05/24,B,2.00\n",
       "No valid rows to import."},
      {"nothing.ofx", SgmlStatement("", "0.00"), "No transactions found"},
  };
  for (const BadFile& file : bad) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(Review(screen_.Statement(QString::fromLatin1(file.name), file.bytes),
                     QStringLiteral("Assets:Checking")),
              nullptr);
    EXPECT_TRUE(Wizard().ErrorMessageText().contains(QLatin1String(file.error)))
        << Wizard().ErrorMessageText().toStdString();
  }
  EXPECT_EQ(Journal(), before);

  // Broken off inside the third transaction's amount ("-200.00" cut to "-2").
  QByteArray cut = SgmlStatement(kMarchFirst, "2241.83");
  cut.truncate(cut.indexOf("<TRNAMT>-200.00") + 10);
  ImportReviewViewModel* review =
      Review(screen_.Statement(QStringLiteral("cut.ofx"), cut), QStringLiteral("Assets:Checking"));
  ASSERT_NE(review, nullptr) << Wizard().ErrorMessageText().toStdString();
  EXPECT_TRUE(review->WarningMessage().contains(u"transaction 3"))
      << review->WarningMessage().toStdString();
  WaitFor(review->NextOrApplyAsync());
  const QString after = Journal();
  EXPECT_TRUE(KeepsEveryLine(before, after)) << after.toStdString();
  EXPECT_FALSE(after.contains(u"$-2.00")) << after.toStdString();
  EXPECT_EQ(HledgerBalances(screen_.Path("main.journal")).value("Assets:Checking"), "$2454.33")
      << after.toStdString();
  Settle();
  EXPECT_EQ(Commits(), commits + 1);
}

}  // namespace bank_exports_test
}  // namespace quintavel::testing
