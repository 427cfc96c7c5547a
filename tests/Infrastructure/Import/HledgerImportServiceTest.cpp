/*
 * Tests the journal import by running it over files in a temporary folder. For the fixture
 * journals, hledger itself is the reference: the imported records and hledger's CSV print are both
 * flattened into PrintedPosting rows and compared as lists. That comparison needs the hledger
 * program to be installed where it can be started by name. The other tests write small journals of
 * their own and check inferred amounts, include depth and failures.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Import/HledgerImportService.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace hledger_import_service_test {

using testing::WaitFor;

// One posting as hledger's print command lists it in CSV.
struct PrintedPosting {
  int Transaction = 0;  // 1-based, in reading order
  QString Date;
  QString Status;
  QString Description;
  QString Account;
  Decimal Amount;
  QString Commodity;

  bool operator==(const PrintedPosting&) const = default;
};

// gtest finds this through the type's namespace and uses it to show rows when a comparison fails;
// it has no part in the comparison itself.
void PrintTo(const PrintedPosting& p, std::ostream* os) {
  *os << p.Transaction << " " << p.Date.toStdString() << " [" << p.Status.toStdString() << "] "
      << p.Description.toStdString() << " | " << p.Account.toStdString() << " "
      << p.Amount.ToString().toStdString() << " " << p.Commodity.toStdString();
}

QString StatusMark(ClearedStatus status) {
  return status == ClearedStatus::Cleared   ? QStringLiteral("*")
         : status == ClearedStatus::Pending ? QStringLiteral("!")
                                            : QString();
}

// Flattens records to one row per posting, numbering the records from 1 in list order, so the
// order of the import is compared along with its content.
std::vector<PrintedPosting> AsPrinted(const std::vector<Record>& records) {
  std::vector<PrintedPosting> rows;
  int index = 0;
  for (const Record& record : records) {
    ++index;
    const QString memo = record.Memo().value_or(QString());
    // hledger prints the description as one text, so payee and memo are joined again with " | "
    // before comparing; without a memo the payee stands alone.
    const QString description =
        memo.isEmpty() ? record.Payee : record.Payee + QStringLiteral(" | ") + memo;
    for (const Posting& posting : *record.Postings) {
      // An amount still missing after import is a failure. The row is added with a zero amount
      // anyway, so the comparison can still show where the two lists part.
      EXPECT_TRUE(posting.Amount.has_value()) << description.toStdString();
      rows.push_back({index, record.Date.toString("yyyy-MM-dd"), StatusMark(record.Status),
                      description, posting.Account.ToString(),
                      posting.Amount ? posting.Amount->Amount : Decimal(),
                      posting.Amount ? posting.Amount->Commodity.Symbol : QString()});
    }
  }
  return rows;
}

// hledger's print in parse order: its transaction index counts the transactions as read.
std::vector<PrintedPosting> HledgerPrint(const QString& journal) {
  const testing::HledgerRun run = testing::RunHledger({"-f", journal, "print", "-O", "csv"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  std::vector<PrintedPosting> rows;
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    EXPECT_EQ(row.size(), 14);
    // The size check above does not stop the test, so short rows are skipped before the indexes up
    // to 9 are used.
    if (row.size() < 10) continue;
    // Fields are taken by position in hledger's output; the columns passed over here are not
    // compared.
    rows.push_back(
        {row[0].toInt(), row[1], row[3], row[5], row[7], Decimal::Parse(row[8]), row[9]});
  }
  // hledger prints by date, so the rows are put back in reading order by transaction number. The
  // sort must be stable, because the postings of one transaction share that number and have to
  // keep their order.
  std::stable_sort(rows.begin(), rows.end(), [](const PrintedPosting& a, const PrintedPosting& b) {
    return a.Transaction < b.Transaction;
  });
  return rows;
}

class HledgerImportServiceTest : public testing::TempDirTest {
 protected:
  // Copies a fixture folder to `target` in the temporary folder, with "\r\n" line ends when
  // asked.
  void CopyFixture(const QString& name, const QString& target, bool crlf) {
    const QDir source(testing::TestDataPath("Infrastructure/Import/Fixtures/Hledger/" + name));
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      // An ASSERT leaves only this helper, not the test that called it.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      QByteArray bytes = file.readAll();
      // Expects fixtures stored with bare line feeds; a carriage return already there would be
      // doubled.
      if (crlf) bytes.replace("\n", "\r\n");
      // Keeps the path relative to the fixture folder, so include directives that name subfolders
      // still resolve in the copy.
      WriteFile(target + "/" + source.relativeFilePath(path), bytes);
    }
  }

  Result<std::vector<Record>> Parse(const QString& relative, CancellationToken cancel = {}) {
    return WaitFor(service_.ParseJournalAsync(Path(relative), cancel));
  }

  // Must be declared before service_, which is built from it: members are initialised in order of
  // declaration.
  std::shared_ptr<IFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  HledgerImportService service_{files_, JournalParser()};
};

// The transactions read equal hledger's own reading of the same files: dates, states,
// descriptions, accounts and amounts, the amount hledger infers included, in parse order across
// includes.
TEST_F(HledgerImportServiceTest, ReadsTheSameTransactionsAsHledger) {
  struct Case {
    const char* fixture;
    bool crlf;
    // Stated apart from hledger's answer, so that two empty lists cannot pass as equal.
    int transactions;
  };
  const Case cases[] = {
      {"household", false, 7},
      {"household", true, 7},
      {"tree", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.crlf ? " with CRLF" : ""));
    // The CRLF copy gets its own folder, so it cannot mix with the plain copy of the same fixture.
    const QString folder = QString(c.fixture) + (c.crlf ? "-crlf" : "");
    CopyFixture(c.fixture, folder, c.crlf);

    const Result<std::vector<Record>> records = Parse(folder + "/main.journal");

    ASSERT_TRUE(records.IsOk()) << records.Error().Message.toStdString();
    EXPECT_EQ(records.Value().size(), static_cast<std::size_t>(c.transactions));
    EXPECT_EQ(AsPrinted(records.Value()), HledgerPrint(Path(folder + "/main.journal")));
  }
}

TEST_F(HledgerImportServiceTest, AnOmittedAmountIsInferredAndMarkedSo) {
  WriteFile("main.journal", "2024-01-02 Grocer\n    Expenses:Food  $45.20\n    Assets:Checking\n");

  const Result<std::vector<Record>> records = Parse("main.journal");

  ASSERT_TRUE(records.IsOk());
  ASSERT_EQ(records.Value().size(), 1u);
  // The first posting is $45.20, so the one without an amount must balance it with -45.20 in the
  // same commodity. Only that second posting is marked as inferred.
  const Posting& checking = records.Value()[0].Postings->at(1);
  EXPECT_EQ(checking.Amount, Money(Decimal::Parse(u"-45.20"), Commodity("$")));
  EXPECT_TRUE(checking.IsInferred());
  EXPECT_FALSE(records.Value()[0].Postings->at(0).IsInferred());
}

// Comments, account directives and prices are accepted but produce no records, and the empty list
// is a success rather than an error.
TEST_F(HledgerImportServiceTest, FilesWithoutTransactionsGiveNone) {
  WriteFile("main.journal", "; nothing yet\naccount Assets:Checking\nP 2024-01-01 EUR $1.10\n");

  const Result<std::vector<Record>> records = Parse("main.journal");

  ASSERT_TRUE(records.IsOk());
  EXPECT_TRUE(records.Value().empty());
}

TEST_F(HledgerImportServiceTest, AFileThatCannotBeReadFailsTheImport) {
  const Result<std::vector<Record>> missing = Parse("missing.journal");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Message, "File not found: " + Path("missing.journal"));

  WriteFile("main.journal",
            "include gone.journal\n\n2024-01-02 Grocer\n    Expenses:Food  $1\n    Assets:Cash\n");
  // The main file has a good transaction of its own, but one include that cannot be read fails the
  // whole import, so no partial list is returned. The message must name the included file.
  const Result<std::vector<Record>> broken_include = Parse("main.journal");
  ASSERT_FALSE(broken_include.IsOk());
  EXPECT_TRUE(broken_include.Error().Message.contains("gone.journal"))
      << broken_include.Error().Message.toStdString();
}

TEST_F(HledgerImportServiceTest, IncludesNestSevenDeepAtMost) {
  // level0 includes level1 ... the file at depth d holds one transaction dated day d + 1.
  const auto write_chain = [this](const QString& folder, int deepest) {
    for (int depth = 0; depth <= deepest; ++depth) {
      QByteArray text = "2024-01-" + QByteArray::number(depth + 1).rightJustified(2, '0') +
                        " Level\n    Assets:Cash  $1\n    Income:Gift\n";
      if (depth < deepest) text += "\ninclude level" + QByteArray::number(depth + 1) + ".journal\n";
      WriteFile(folder + "/level" + QString::number(depth) + ".journal", text);
    }
  };
  // Depth counts from 0, so this chain has eight files, level0 to level7, and yields 8
  // transactions. The next chain adds level8, one include deeper, and that alone fails the whole
  // import.
  write_chain("seven", 7);
  write_chain("eight", 8);

  const Result<std::vector<Record>> seven = Parse("seven/level0.journal");
  ASSERT_TRUE(seven.IsOk()) << seven.Error().Message.toStdString();
  EXPECT_EQ(seven.Value().size(), 8u);

  const Result<std::vector<Record>> eight = Parse("eight/level0.journal");
  ASSERT_FALSE(eight.IsOk());
  EXPECT_TRUE(eight.Error().Message.contains("level8.journal"))
      << eight.Error().Message.toStdString();
}

TEST_F(HledgerImportServiceTest, CancellationAnswersACancelledFailure) {
  WriteFile("main.journal", "2024-01-02 Grocer\n    Expenses:Food  $1\n    Assets:Cash\n");
  CancellationTokenSource source;
  // The token is cancelled before parsing starts, which keeps the result independent of how fast
  // the file is read.
  source.Cancel();

  const Result<std::vector<Record>> records = Parse("main.journal", source.Token());

  ASSERT_FALSE(records.IsOk());
  // Cancellation has its own code here, so callers can tell it from a broken journal without
  // looking at the message.
  EXPECT_EQ(records.Error().Code, ErrorCode::Cancelled);
}

}  // namespace hledger_import_service_test
}  // namespace quintavel
