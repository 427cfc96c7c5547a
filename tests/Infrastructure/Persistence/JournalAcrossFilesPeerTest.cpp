// A journal kept in several files reads and writes each file as hledger reads the whole tree:
// decimal marks declared in one file hold in the files read after it, the records of every file
// keep ids of their own, and only the files the includes reach are part of the journal. hledger
// is the judge of the totals after every step.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PostingRewriter.h"
#include "Infrastructure/Persistence/RecordModification.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Support/FakeClock.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::quintavel::testing::RunHledger;
using ::quintavel::testing::WaitFor;

// (account, commodity) -> amount as a plain number.
using Totals = std::map<std::pair<QString, QString>, std::string>;

std::string Describe(const Totals& totals) {
  std::string text;
  for (const auto& [key, amount] : totals) {
    text += (key.first + u'\t' + key.second + u'\t').toStdString() + amount + "\n";
  }
  return text;
}

Totals HledgerTotals(const QString& file) {
  const auto check = RunHledger({"-f", file, "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
  const auto run = RunHledger({"-f", file, "balance", "--flat", "--no-total", "-O", "csv",
                               "--layout=bare", "-c", "1000.00 EUR", "-c", "$1000.00"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  Totals totals;
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    if (row.size() != 3 || row[0] == "account") continue;
    const std::optional<Decimal> amount = Decimal::TryParse(row[2]);
    EXPECT_TRUE(amount.has_value()) << row[2].toStdString();
    if (amount) totals[{row[0], row[1]}] = amount->Normalize().ToString().toStdString();
  }
  return totals;
}

// The program's own totals, over the records as it holds them (amounts inferred).
Totals OurTotals(const JournalSnapshot& snapshot) {
  std::map<std::pair<QString, QString>, Decimal> sums;
  for (const Record& record : snapshot.Records) {
    for (const Posting& posting : *record.Postings) {
      if (!posting.Amount) continue;
      // hledger names a virtual account without its brackets.
      QString account = posting.Account.ToString();
      if (account.startsWith(u'[') && account.endsWith(u']')) account = account.mid(1).chopped(1);
      sums[{account, posting.Amount->Commodity.Symbol}] += posting.Amount->Amount;
    }
  }
  Totals totals;
  for (const auto& [key, sum] : sums) {
    if (!sum.IsZero()) totals[key] = sum.Normalize().ToString().toStdString();
  }
  return totals;
}

Money Eur(const char* amount) {
  return Money(Decimal::Parse(QString::fromLatin1(amount)), Commodity("EUR"));
}

Record NewRecord(QDate date, QString payee, const Money& amount) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = std::move(payee);
  return record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(QStringLiteral("Expenses:Food")), .Amount = amount},
      Posting{.Account = AccountPath(QStringLiteral("Assets:Bank"))},
  });
}

class JournalAcrossFilesPeerTest : public testing::TempDirTest {
 protected:
  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path("main.journal")));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  // hledger's totals equal the program's, and those of a fresh load.
  void ExpectHledgerAgrees() {
    const Totals hledger = HledgerTotals(Path("main.journal"));
    EXPECT_FALSE(hledger.empty());
    EXPECT_EQ(OurTotals(*journal_->Snapshot()), hledger) << Describe(hledger);
    JournalRepo fresh(files_, std::make_shared<LocalBus>());
    ASSERT_TRUE(WaitFor(fresh.LoadAsync(Path("main.journal"))).IsOk());
    EXPECT_EQ(OurTotals(*fresh.Snapshot()), hledger);
    fresh.Dispose();
  }
  std::optional<Record> ByPayee(const QString& payee) const {
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) return record;
    }
    return std::nullopt;
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
};

// The entry file declares the decimal comma; the year files declare nothing of their own.
TEST_F(JournalAcrossFilesPeerTest, ADecimalCommaJournalInYearFilesEditedAddedToAndMovedAcross) {
  WriteFile("main.journal",
            "commodity 1.000,00 EUR\n"
            "\n"
            "include includes/2024.journal\n");
  WriteFile("includes/2024.journal",
            "2024-01-05 Market\n"
            "    Expenses:Food  1.500 EUR\n"
            "    Assets:Bank\n"
            "\n"
            "2024-02-01 Bakery\n"
            "    Expenses:Food  12,50 EUR\n"
            "    Assets:Bank\n");
  Load();
  {
    SCOPED_TRACE("read as hledger reads it");
    ASSERT_TRUE(ByPayee("Market"));
    EXPECT_EQ(ByPayee("Market")->Postings->front().Amount->Amount, Decimal::Parse(u"1500"));
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("an amount edited in the year file");
    const Record market = *ByPayee("Market");
    std::vector<Posting> postings = market.Postings.ToVector();
    postings[0] = Posting{.Account = postings[0].Account, .Amount = Eur("751.50")};
    postings[1] = Posting{.Account = postings[1].Account};
    const Result<Record> updated =
        WaitFor(records_->UpdateAsync(market.WithPostings(std::move(postings)), market));
    ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2024.journal").contains("751,50"))
        << ReadFile("includes/2024.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("a record added to the year file");
    const Result<Record> added =
        WaitFor(records_->AddAsync(NewRecord(QDate(2024, 3, 1), "Grocer", Eur("1234.56"))));
    ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2024.journal").contains("1.234,56"))
        << ReadFile("includes/2024.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("a record of a new year: its year file is made");
    const Result<Record> added =
        WaitFor(records_->AddAsync(NewRecord(QDate(2025, 1, 2), "Newyear", Eur("2000.25"))));
    ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2025.journal").contains("2.000,25"))
        << ReadFile("includes/2025.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("a record moved across years");
    const Record bakery = *ByPayee("Bakery");
    QDate moved(2025, 2, 1);
    Record later = bakery;
    later.Date = moved;
    const Result<Record> updated = WaitFor(records_->UpdateAsync(later, bakery));
    ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2025.journal").contains("12,50"))
        << ReadFile("includes/2025.journal").toStdString();
    ExpectHledgerAgrees();
  }
}

// Marks declared by a file the entry file includes hold for the entry file's lines after that
// include and for every file read later, as in hledger.
TEST_F(JournalAcrossFilesPeerTest, MarksDeclaredInAnIncludedFileHoldForWhatIsReadAfterIt) {
  WriteFile("main.journal",
            "include accounts.journal\n"
            "\n"
            "2024-01-01 Before\n"
            "    Expenses:Food  1.500 EUR\n"
            "    Assets:Bank\n"
            "\n"
            "include includes/2024.journal\n");
  WriteFile("accounts.journal", "account Assets:Bank\ncommodity 1.000,00 EUR\n");
  WriteFile("includes/2024.journal",
            "2024-01-02 Later\n"
            "    Expenses:Food  2.500 EUR\n"
            "    Assets:Bank\n");
  Load();
  ASSERT_TRUE(ByPayee("Before") && ByPayee("Later"));
  EXPECT_EQ(ByPayee("Before")->Postings->front().Amount->Amount, Decimal::Parse(u"1500"));
  EXPECT_EQ(ByPayee("Later")->Postings->front().Amount->Amount, Decimal::Parse(u"2500"));
  ExpectHledgerAgrees();

  // The entry file's record after the include is written with the comma too.
  const Record before = *ByPayee("Before");
  std::vector<Posting> postings = before.Postings.ToVector();
  postings[0] = Posting{.Account = postings[0].Account, .Amount = Eur("3000.75")};
  postings[1] = Posting{.Account = postings[1].Account};
  const Result<Record> updated =
      WaitFor(records_->UpdateAsync(before.WithPostings(std::move(postings)), before));
  ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
  EXPECT_TRUE(ReadFile("main.journal").contains("3.000,75"))
      << ReadFile("main.journal").toStdString();
  ExpectHledgerAgrees();
}

// Identical records in two files, made so by an outside edit: each keeps an id of its own, as a
// fresh load gives them, and a delete by id removes the one pointed at.
TEST_F(JournalAcrossFilesPeerTest, LookAlikesInTwoFilesKeepIdsOfTheirOwnAfterAnEdit) {
  const QByteArray coffee = "2024-03-01 Cafe\n    Expenses:Food  $4.00\n    Assets:Bank\n";
  WriteFile("main.journal", "include a.journal\ninclude b.journal\n");
  WriteFile("a.journal", "2024-03-01 Cafe\n    Expenses:Food  $5.00\n    Assets:Bank\n");
  WriteFile("b.journal", coffee);
  Load();
  ASSERT_EQ(journal_->Records()->size(), 2u);

  // a.journal's record becomes b.journal's twin.
  WriteFile("a.journal", coffee);
  ASSERT_TRUE(WaitFor(journal_->ReparseFileAsync(Path("a.journal"))).IsOk());
  JournalRepo fresh(files_, std::make_shared<LocalBus>());
  ASSERT_TRUE(WaitFor(fresh.LoadAsync(Path("main.journal"))).IsOk());
  std::vector<std::pair<QString, QString>> ours;
  std::vector<std::pair<QString, QString>> theirs;
  for (const Record& record : *journal_->Records()) {
    ours.emplace_back(QFileInfo(record.Source->File).fileName(), record.Id.ToString());
  }
  for (const Record& record : *fresh.Records()) {
    theirs.emplace_back(QFileInfo(record.Source->File).fileName(), record.Id.ToString());
  }
  fresh.Dispose();
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_NE(ours[0].second, ours[1].second);
  EXPECT_EQ(ours, theirs);

  // Deleting b.journal's record leaves a.journal's.
  RecordId in_b;
  for (const Record& record : *journal_->Records()) {
    if (record.Source->File.Text().endsWith("b.journal")) in_b = record.Id;
  }
  ASSERT_TRUE(WaitFor(records_->DeleteAsync(in_b)).IsOk());
  EXPECT_EQ(ReadFile("a.journal"), coffee);
  EXPECT_FALSE(ReadFile("b.journal").contains("Cafe"));
  ExpectHledgerAgrees();
}

// Only the files the include walk reaches are part of the journal, whichever way a file is read
// again; a file the load could not read (too large) takes no records.
TEST_F(JournalAcrossFilesPeerTest, FilesTheWalkDoesNotReachAreNotReadAndUnreadFilesNotWritten) {
  WriteFile("main.journal",
            "; include old.journal\n"
            "include includes/2024.journal\n"
            "include includes/2023.journal\n");
  WriteFile("includes/2024.journal",
            "2024-01-01 Shop\n    Expenses:Food  $1.00\n    Assets:Bank\n");
  WriteFile("old.journal", "2020-01-01 Old\n    Expenses:Food  $7.00\n    Assets:Bank\n");
  WriteFile("beside.journal", "2021-01-01 Beside\n    Expenses:Food  $8.00\n    Assets:Bank\n");
  // Larger than any journal file the program reads, without taking the disk (a sparse file).
  {
    QFile large(Path("includes/2023.journal"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(JournalFileWalker::kMaxFileBytes + 1));
  }
  Load();
  ASSERT_EQ(journal_->Records()->size(), 1u);
  EXPECT_EQ(journal_->Snapshot()->LeftOutFiles.size(), 1);

  ASSERT_TRUE(WaitFor(journal_->ReparseFileAsync(Path("old.journal"))).IsOk());
  ASSERT_TRUE(WaitFor(journal_->ReloadChangedAsync({Path("beside.journal")})).IsOk());
  EXPECT_EQ(journal_->Records()->size(), 1u);
  EXPECT_FALSE(ByPayee("Old") || ByPayee("Beside"));

  const qint64 size_before = QFileInfo(Path("includes/2023.journal")).size();
  const Result<Record> added =
      WaitFor(records_->AddAsync(NewRecord(QDate(2023, 5, 1), "Late", Eur("1.00"))));
  ASSERT_FALSE(added.IsOk());
  EXPECT_TRUE(added.Error().Message.contains("was not read"))
      << added.Error().Message.toStdString();
  EXPECT_EQ(QFileInfo(Path("includes/2023.journal")).size(), size_before);
  QFile::remove(Path("includes/2023.journal"));
}

// A file that ends inside a comment block takes no new record, and says where the block starts.
TEST_F(JournalAcrossFilesPeerTest, AFileEndingInsideACommentBlockSaysWhereTheBlockStarts) {
  const QByteArray text =
      "2024-01-01 Shop\n    Expenses:Food  $1.00\n    Assets:Bank\n\n"
      "comment\nnotes that never end\n";
  WriteFile("main.journal", text);
  Load();
  const Result<Record> added =
      WaitFor(records_->AddAsync(NewRecord(QDate(2024, 2, 1), "Bakery", Eur("2.00"))));
  ASSERT_FALSE(added.IsOk());
  EXPECT_TRUE(added.Error().Message.contains("comment block that starts at line 5"))
      << added.Error().Message.toStdString();
  EXPECT_EQ(ReadFile("main.journal"), text);
}

// Payees and memos that the header line could not hold as typed are written in a form that
// reads back as what is saved, by hledger and by the program alike.
TEST_F(JournalAcrossFilesPeerTest, HeaderTextsAreWrittenInAFormThatReadsBackAsSaved) {
  WriteFile("main.journal", "2024-01-01 Shop\n    Expenses:Food  $1.00\n    Assets:Bank\n");
  Load();
  struct Case {
    const char* payee;
    const char* memo;
    const char* saved_payee;
    const char* saved_memo;
  };
  const Case cases[] = {
      {"  Spaced  ", " memo ", "Spaced", "memo"},
      {"A  ; B", "", "A  , B", ""},
      {"* Star", "", "Star", ""},
      {"Trail |", "x", "Trail /", "x"},
      {"Shop", "note ; more", "Shop", "note , more"},
  };
  int day = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee);
    Record record = NewRecord(QDate(2024, 1, day++), QString::fromUtf8(c.payee), Eur("1.00"));
    record.SetMemo(QString::fromUtf8(c.memo));
    const Result<Record> added = WaitFor(records_->AddAsync(record));
    ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
    EXPECT_EQ(added.Value().Payee, QString::fromUtf8(c.saved_payee));
    EXPECT_EQ(added.Value().Memo().value_or(QString()), QString::fromUtf8(c.saved_memo));
  }
  // hledger reads every header as the program does.
  const auto run = RunHledger({"-f", Path("main.journal"), "register", "-O", "csv"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  for (const Case& c : cases) {
    const QString saved = QString::fromUtf8(c.saved_memo).isEmpty()
                              ? QString::fromUtf8(c.saved_payee)
                              : QString::fromUtf8(c.saved_payee) + " | " + c.saved_memo;
    EXPECT_TRUE(run.Output.contains("\"" + saved + "\"")) << saved.toStdString();
  }
  ExpectHledgerAgrees();
}

// "| only memo" is a record without a payee, as hledger reads it.
TEST_F(JournalAcrossFilesPeerTest, AHeaderStartingWithABarHasOnlyAMemo) {
  WriteFile("main.journal", "2024-01-03 | only memo\n    Expenses:Food  $1.00\n    Assets:Bank\n");
  Load();
  ASSERT_EQ(journal_->Records()->size(), 1u);
  EXPECT_EQ(journal_->Records()->front().Payee, "");
  EXPECT_EQ(journal_->Records()->front().Memo().value_or(QString()), "only memo");
  ExpectHledgerAgrees();
}

// A file kept by section rather than by date keeps its order through an add: the new record
// goes after the last record of its day or earlier, and nothing else moves.
TEST_F(JournalAcrossFilesPeerTest, AFileKeptBySectionIsNotSortedByAnAdd) {
  const QByteArray text =
      "; Groceries\n"
      "2024-01-05 Market\n    Expenses:Food  $5.00\n    Assets:Bank\n\n"
      "2024-03-01 Market\n    Expenses:Food  $6.00\n    Assets:Bank\n\n"
      "; Rent\n"
      "2024-01-01 Landlord\n    Expenses:Rent  $500.00\n    Assets:Bank\n\n"
      "2024-02-01 Landlord\n    Expenses:Rent  $500.00\n    Assets:Bank\n";
  WriteFile("main.journal", text);
  Load();
  const Totals before = HledgerTotals(Path("main.journal"));
  Record record = NewRecord(QDate(2024, 2, 15), "Bakery", Eur("2.00"));
  const Result<Record> added = WaitFor(records_->AddAsync(record));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  const QByteArray now = ReadFile("main.journal");
  // Everything before the new record stays where it was, and it follows 2024-02-01.
  EXPECT_TRUE(now.startsWith(text)) << now.toStdString();
  EXPECT_TRUE(now.mid(text.size()).contains("Bakery"));
  ExpectHledgerAgrees();
  EXPECT_NE(HledgerTotals(Path("main.journal")), before);
}

// An amount changed or added is written in the style the journal declares for its commodity.
TEST_F(JournalAcrossFilesPeerTest, AmountsAreWrittenInTheStyleTheJournalDeclares) {
  WriteFile("main.journal",
            "commodity $1,000.00\n\n"
            "2026/01/01 Opening\n    Assets:Bank  $1000\n    Equity:Opening\n\n"
            "2026-01-02 Shop\n    Expenses:Food  $12.00\n    Assets:Bank\n");
  Load();
  const Record shop = *ByPayee("Shop");
  std::vector<Posting> postings = shop.Postings.ToVector();
  postings[0] = Posting{.Account = postings[0].Account,
                        .Amount = Money(Decimal::Parse(u"1234.5"), Commodity("$"))};
  postings[1] = Posting{.Account = postings[1].Account};
  const Result<Record> updated =
      WaitFor(records_->UpdateAsync(shop.WithPostings(std::move(postings)), shop));
  ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
  const QByteArray text = ReadFile("main.journal");
  EXPECT_TRUE(text.contains("$1,234.50")) << text.toStdString();
  // The record the edit did not touch keeps its bytes.
  EXPECT_TRUE(text.contains("2026/01/01 Opening\n    Assets:Bank  $1000\n")) << text.toStdString();
  ExpectHledgerAgrees();
}

// Records added together are separated by one blank line, as the file's own are.
TEST_F(JournalAcrossFilesPeerTest, RecordsAddedTogetherLeaveOneBlankLineBetweenThem) {
  WriteFile("main.journal", "2026-01-02 Shop\n    Expenses:Food  $12.00\n    Assets:Bank\n\n");
  Load();
  const Result<int> added = WaitFor(records_->AddManyAsync(std::vector<Record>{
      NewRecord(QDate(2026, 1, 3), "One", Eur("1.00")),
      NewRecord(QDate(2026, 1, 4), "Two", Eur("2.00")),
      NewRecord(QDate(2026, 1, 5), "Three", Eur("3.00")),
  }));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  const QByteArray text = ReadFile("main.journal");
  EXPECT_FALSE(text.contains("\n\n\n")) << text.toStdString();
  EXPECT_EQ(text.count("\n\n"), 4) << text.toStdString();  // after each record
  ExpectHledgerAgrees();
}

// The same amount in the euro record's place.
Record WithFirstAmount(const Record& record, const Money& amount) {
  std::vector<Posting> postings = record.Postings.ToVector();
  postings[0] = Posting{.Account = postings[0].Account, .Amount = amount};
  postings[1] = Posting{.Account = postings[1].Account};
  return record.WithPostings(std::move(postings));
}

// Every writer of amounts takes the decimal marks in force at the record's place: here the 2023
// file is read before the entry file declares the decimal comma, the 2024 file after it, so one
// journal holds both forms of EUR.
TEST_F(JournalAcrossFilesPeerTest, EveryWriterWritesAmountsWithTheMarksOfTheRecordsPlace) {
  WriteFile("main.journal",
            "include includes/2023.journal\n"
            "\n"
            "commodity 1.000,00 EUR\n"
            "\n"
            "include includes/2024.journal\n");
  WriteFile("includes/2023.journal",
            "2023-05-01 * Budget allocation\n"
            "    [Budget:Food]  50.00 EUR\n"
            "    [Income:Ready to Assign]  -50.00 EUR\n"
            "\n"
            "2023-05-03 Market\n"
            "    Expenses:Food  12.00 EUR\n"
            "    Assets:Bank\n");
  WriteFile("includes/2024.journal",
            "2024/02/01 Bakery\n"
            "    Expenses:Food  2,50 EUR\n"
            "    Assets:Bank\n"
            "\n"
            "2024-02-03 Grocer\n"
            "    Expenses:Food  30,00 EUR\n"
            "    Assets:Bank\n");
  Load();
  ExpectHledgerAgrees();

  {
    SCOPED_TRACE("a bulk write in the file read before the declaration");
    BulkWriteService bulk(journal_, files_, serializer_, bus_);
    const Record market = *ByPayee("Market");
    const Result<int> written = WaitFor(bulk.WriteModifiedRecordsAsync(
        {RecordModification{market, WithFirstAmount(market, Eur("1234.5"))}}, "Bulk", nullptr));
    ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2023.journal").contains("1,234.50"))
        << ReadFile("includes/2023.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("an import's change set in the file read after it");
    const Record grocer = *ByPayee("Grocer");
    const Record bakery = *ByPayee("Bakery");
    const QByteArray bakery_text = "2024/02/01 Bakery\n    Expenses:Food  2,50 EUR\n";
    RecordRepo::ChangeSet changes;
    changes.Updates.emplace_back(grocer, WithFirstAmount(grocer, Eur("4321.75")));
    // A record the change set passes on as it is keeps its bytes, its date form too.
    changes.Updates.emplace_back(bakery, bakery);
    const Result<int> applied = WaitFor(records_->ApplyChangesAsync(std::move(changes), "Import"));
    ASSERT_TRUE(applied.IsOk()) << applied.Error().Message.toStdString();
    const QByteArray text = ReadFile("includes/2024.journal");
    EXPECT_TRUE(text.contains("4.321,75")) << text.toStdString();
    EXPECT_TRUE(text.contains(bakery_text)) << text.toStdString();
    ExpectHledgerAgrees();

    // A status the import changes leaves the rest of the header as it was written.
    const Record read = *ByPayee("Bakery");
    RecordRepo::ChangeSet cleared;
    cleared.Updates.emplace_back(read, read.WithStatus(ClearedStatus::Cleared));
    ASSERT_TRUE(WaitFor(records_->ApplyChangesAsync(std::move(cleared), "Import")).IsOk());
    EXPECT_TRUE(ReadFile("includes/2024.journal").contains("2024/02/01 * Bakery\n"))
        << ReadFile("includes/2024.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("an account renamed across both files");
    PostingRewriter rewriter(journal_, files_, serializer_);
    {
      JournalRepo::WriteTurn turn = WaitFor(journal_->BeginWriteAsync());
      const Result<int> renamed = WaitFor(
          rewriter.RenameAccountInRecordsAsync(AccountPath(QStringLiteral("Expenses:Food")),
                                               AccountPath(QStringLiteral("Expenses:Groceries"))));
      ASSERT_TRUE(renamed.IsOk()) << renamed.Error().Message.toStdString();
      EXPECT_EQ(renamed.Value(), 3);
    }
    ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
    EXPECT_TRUE(ReadFile("includes/2023.journal").contains("Expenses:Groceries  EUR1,234.50"))
        << ReadFile("includes/2023.journal").toStdString();
    ExpectHledgerAgrees();
  }
  {
    SCOPED_TRACE("an allocation rewritten in place");
    auto formatter = std::make_shared<CurrencyFormatter>();
    auto accounts = std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_);
    auto prices =
        std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
    BudgetRepo budget(journal_, accounts, records_, files_, serializer_, bus_, formatter, prices,
                      std::make_shared<testing::FakeClock>());
    const Result<Unit> set = WaitFor(budget.SetAllocationAsync(
        YearMonth{2023, 5}, AccountPath(QStringLiteral("Expenses:Food")), Eur("2000.5")));
    ASSERT_TRUE(set.IsOk()) << set.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("includes/2023.journal").contains("2,000.50"))
        << ReadFile("includes/2023.journal").toStdString();
    ExpectHledgerAgrees();
  }
}

}  // namespace
}  // namespace quintavel
