// Writes that put records in order or move them between files never carry text across comment
// blocks and directives, never lose or double a record, and never change what an amount reads as.
// hledger judges every result. A write that cannot stand is taken back whole, and a record
// written back keeps the bytes of every line the change leaves alone.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordModification.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_reorder_peer_test {

using ::quintavel::testing::RunHledger;
using ::quintavel::testing::WaitFor;

// hledger's per-account totals, (account, commodity) -> quantity, in one number form whatever the
// journal declares.
using Totals = std::map<std::pair<QString, QString>, Decimal>;

// Gives one "account commodity amount" line per entry, in the map's key order, so that a failed
// comparison of totals shows the figures in readable form.
std::string Describe(const Totals& totals) {
  std::string text;
  for (const auto& [key, amount] : totals) {
    text += (key.first + u' ' + key.second + u' ' + amount.ToString() + u'\n').toStdString();
  }
  return text;
}

// The bare layout puts the commodity in a column of its own, so a row reads account, commodity,
// quantity. The two style options make hledger print EUR and $ with a decimal point even when the
// journal declares "1.000,00 EUR"; without them "1.234,00" would reach the Decimal parser in the
// journal's own form.
Totals HledgerTotals(const QString& file) {
  const auto run =
      RunHledger({"-f", file, "balance", "--flat", "--no-total", "-O", "csv", "--layout=bare",
                  "--commodity-style", "EUR 1000.00", "--commodity-style", "$1000.00"});
  // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning Totals
  // cannot do. A failed run is recorded and the rows that did come are still read.
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  Totals totals;
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    // The indexes up to row[2] below need three columns; a row of another width is passed over.
    if (row.size() != 3) continue;
    const std::optional<Decimal> quantity = Decimal::TryParse(row[2]);
    EXPECT_TRUE(quantity) << row.join(u',').toStdString();
    // Zero quantities are left out, so an account whose postings cancel compares equal to one that
    // has no row at all.
    if (quantity && !quantity->IsZero()) totals[{row[0], row[1]}] += *quantity;
  }
  return totals;
}

// hledger's transactions by description, each with how often it occurs.
std::map<QString, int> HledgerDescriptions(const QString& file) {
  // The CSV form of print gives a row per posting, each repeating its transaction's index in the
  // first column and the description in the sixth. Keying by index folds them together: a record
  // with two postings gives two rows and is counted once.
  const auto run = RunHledger({"-f", file, "print", "-O", "csv"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  std::map<QString, QString> by_index;
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    if (row.size() > 5) by_index[row[0]] = row[5];
  }
  std::map<QString, int> counts;
  // Two transactions with the same description have different indexes, so a record written twice
  // shows up here as a count of 2.
  for (const auto& [index, description] : by_index) ++counts[description];
  return counts;
}

// Runs hledger's own checks over the file and everything it includes. A refusal is recorded with
// hledger's error text and the calling test goes on.
void ExpectHledgerAccepts(const QString& file) {
  const auto run = RunHledger({"-f", file, "check"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// Fixture holding one journal and the services that write to it, all built on the same file system
// and bus, so a change made through any of them can be looked up in journal_ afterwards. The
// members are public because the lambdas in Operations() reach them through a plain reference,
// from outside any derived class.
class JournalReorderTest : public testing::TempDirTest {
 public:
  // A failed ASSERT in here leaves this function, not the test that called it. A test that depends
  // on the load must therefore check something of its own afterwards, as the table test does by
  // comparing descriptions.
  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Main()));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  QString Main() const { return Path("main.journal"); }

  // Finds the record by exact payee, memo not included, among the records the journal holds now.
  // The copy it returns carries the Source of that moment, so look the record up again after each
  // write instead of keeping an older copy.
  Record Only(const QString& payee) const {
    std::vector<Record> found;
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) found.push_back(record);
    }
    // None or several is a recorded failure, but the test runs on: with none the caller gets an
    // empty Record, with several the first.
    EXPECT_EQ(found.size(), 1u) << payee.toStdString();
    return found.empty() ? Record() : found.front();
  }

  // Puts payee and memo together as hledger's description has them, so the result compares
  // directly with HledgerDescriptions(). Payee "Cafe" with memo "lunch" gives "Cafe | lunch"; an
  // absent or empty memo adds no bar.
  std::map<QString, int> OurDescriptions() const {
    std::map<QString, int> counts;
    for (const Record& record : *journal_->Records()) {
      QString description = record.Payee;
      if (record.Memo() && !record.Memo()->isEmpty()) description += " | " + *record.Memo();
      ++counts[description];
    }
    return counts;
  }

  std::map<QString, QByteArray> Files(const QStringList& names) const {
    std::map<QString, QByteArray> files;
    for (const QString& name : names) {
      files[name] = QFile::exists(Path(name)) ? ReadFile(name) : QByteArray("<none>");
    }
    return files;
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  // The one file system handed to the journal, both repos and the bulk service, so its
  // TotalWrites() covers whichever of them writes.
  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  // Members are initialised in the order they are declared. journal_ needs files_ and bus_ above
  // it, records_ needs journal_ and serializer_, and accounts_ needs records_; moving one above
  // what it uses would pass on a pointer not yet set.
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  AccountRepo accounts_{journal_, files_, serializer_, records_, bus_};
  BulkWriteService bulk_{journal_, files_, serializer_, bus_};
};

// ---- a table of journals times operations ----

struct Layout {
  // Shown in the trace of a failure together with the operation's name.
  std::string name;
  // File names relative to the test's directory, with their full text. Each operation starts from
  // these bytes again.
  std::vector<std::pair<QString, QByteArray>> files;
  // Payees of the records the operations act on: one edited in its date, payee and year.
  QString edited;
};

// In each journal something stands between records that a careless reorder would damage. Hidden's
// $1000.00 counts for nothing as long as its comment block stays whole. After "commodity 1.000,00
// EUR" the text "1.234 EUR" means one thousand two hundred thirty-four; the same text carried
// above the directive would read as a little over one, and the totals would differ.
std::vector<Layout> Layouts() {
  // The order matters: another test takes the include layout by its index, 2.
  return {
      {"CommentBlockHoldingADatedRecord",
       {{"main.journal",
         "2024-01-10 Alpha\n"
         "    Expenses:Food  $10.00\n"
         "    Assets:Cash\n"
         "\n"
         "comment\n"
         "2024-01-15 Hidden\n"
         "    Expenses:Food  $1000.00\n"
         "    Assets:Cash\n"
         "end comment\n"
         "\n"
         "2024-01-20 Bravo\n"
         "    Expenses:Food  $20.00\n"
         "    Assets:Cash\n"
         "\n"
         "2024-01-25 Charlie\n"
         "    Expenses:Food  $30.00\n"
         "    Assets:Cash\n"}},
       "Bravo"},
      {"CommodityDirectiveBetweenRecords",
       {{"main.journal",
         "2024-01-10 Alpha\n"
         "    Expenses:Food  7.50 EUR\n"
         "    Assets:Cash\n"
         "\n"
         "commodity 1.000,00 EUR\n"
         "\n"
         "2024-01-20 Bravo\n"
         "    Expenses:Food  1.234 EUR\n"
         "    Assets:Cash\n"
         "\n"
         "2024-01-25 Charlie\n"
         "    Expenses:Food  2.000,50 EUR\n"
         "    Assets:Cash\n"}},
       "Bravo"},
      {"IncludeLineBetweenRecords",
       {{"main.journal",
         "2024-01-10 Alpha\n"
         "    Expenses:Food  $10.00\n"
         "    Assets:Cash\n"
         "\n"
         "include other.journal\n"
         "commodity 1.000,00 EUR\n"
         "\n"
         "2024-01-20 Bravo\n"
         "    Expenses:Food  1.234 EUR\n"
         "    Assets:Cash\n"},
        // Read before the directive: "7.50 EUR" is seven and a half.
        {"other.journal",
         "; other\n"
         "\n"
         "2024-01-12 Delta\n"
         "    Expenses:Food  7.50 EUR\n"
         "    Assets:Cash\n"
         "\n"
         "2024-01-14 Echo\n"
         "    Expenses:Food  $14.00\n"
         "    Assets:Cash\n"}},
       "Delta"},
      {"DirectiveInTheEntryFileAfterAnInclude",
       {{"main.journal",
         "include 2023.journal\n"
         "commodity 1.000,00 EUR\n"
         "\n"
         "2024-01-10 Alpha\n"
         "    Expenses:Food  1.234 EUR\n"
         "    Assets:Cash\n"
         "\n"
         "2024-01-20 Bravo\n"
         "    Expenses:Food  7,50 EUR\n"
         "    Assets:Cash\n"},
        {"2023.journal",
         "2023-06-01 Foxtrot\n"
         "    Expenses:Food  2.50 EUR\n"
         "    Assets:Cash\n"}},
       "Alpha"},
  };
}

// One column of the table: an action on the loaded journal and what it must do to hledger's view
// of it.
struct Operation {
  std::string name;
  // Runs the operation; gives the records' descriptions as they must be afterwards, from those
  // before, and the change in hledger's totals.
  std::function<Result<Unit>(JournalReorderTest&, const Layout&)> run;
  // Edits the figures taken before the operation in place, turning them into those expected after
  // it. The references are to copies made for this one operation.
  std::function<void(std::map<QString, int>&, Totals&, const Layout&)> expect;
};

// Gives an update's or an add's result the type that Operation::run returns: the record is let go,
// the error is kept.
Result<Unit> Dropped(const Result<Record>& result) {
  return result.IsOk() ? Result<Unit>(Unit{}) : Result<Unit>(result.Error());
}

// Adds the edits that the table performs. The operations receive the base fixture and cast it back
// to this class, which holds because run is called with *this from a test of this class.
class JournalReorderTableTest : public JournalReorderTest {
 public:
  // UpdateAsync takes the new record first and the one it replaces second. The changed record
  // starts as a copy, so everything but the date, its Source included, is the same in both.
  Result<Unit> Redate(const QString& payee, QDate date) {
    const Record record = Only(payee);
    Record changed = record;
    changed.Date = date;
    return Dropped(WaitFor(records_->UpdateAsync(changed, record)));
  }
  Result<Unit> Rename(const QString& payee, const QString& to) {
    const Record record = Only(payee);
    return Dropped(WaitFor(records_->UpdateAsync(record.WithPayee(to), record)));
  }
  // The new record's date comes before every 2024 record of the layouts. Its second posting has no
  // amount, so hledger infers -1234.5 EUR for it, and the first must read as 1234.5 on whichever
  // side of a commodity directive it ends up.
  Result<Unit> AddNew() {
    Record added;
    added.Date = QDate(2024, 1, 1);
    added.Payee = "Newcomer";
    added =
        added.WithPostings({Posting{.Account = AccountPath("Expenses:New"),
                                    .Amount = Money(Decimal::Parse(u"1234.5"), Commodity("EUR"))},
                            Posting{.Account = AccountPath("Assets:New")}});
    return Dropped(WaitFor(records_->AddAsync(added)));
  }
};

std::vector<Operation> Operations() {
  // A new date alters neither a description nor an amount, so hledger must report exactly what it
  // did before.
  const auto unchanged = [](std::map<QString, int>&, Totals&, const Layout&) {};
  return {
      {"DateEarlier",
       [](JournalReorderTest& test, const Layout& layout) {
         // Earlier than every other 2024 record in the layouts. In the first one Bravo has to get
         // ahead of Alpha, past the comment block that lies between them.
         return static_cast<JournalReorderTableTest&>(test).Redate(layout.edited,
                                                                   QDate(2024, 1, 2));
       },
       unchanged},
      {"DateLater",
       [](JournalReorderTest& test, const Layout& layout) {
         // Later than every record in the layouts, the opposite direction: Bravo now has to pass
         // Charlie of 25 January.
         return static_cast<JournalReorderTableTest&>(test).Redate(layout.edited,
                                                                   QDate(2024, 1, 28));
       },
       unchanged},
      {"Add",
       [](JournalReorderTest& test, const Layout&) {
         return static_cast<JournalReorderTableTest&>(test).AddNew();
       },
       [](std::map<QString, int>& descriptions, Totals& totals, const Layout&) {
         ++descriptions["Newcomer"];
         // Both accounts are new to the journal, so these two entries are exactly what the added
         // record contributes; the second is the amount hledger infers.
         totals[{"Expenses:New", "EUR"}] += Decimal::Parse(u"1234.5");
         totals[{"Assets:New", "EUR"}] -= Decimal::Parse(u"1234.5");
       }},
      {"PayeeEdit",
       [](JournalReorderTest& test, const Layout& layout) {
         return static_cast<JournalReorderTableTest&>(test).Rename(layout.edited, "Renamed");
       },
       [](std::map<QString, int>& descriptions, Totals&, const Layout& layout) {
         // Dropping the whole count is right because the edited payee occurs once in each layout
         // and has no memo, which makes its description the payee alone.
         descriptions.erase(layout.edited);
         ++descriptions["Renamed"];
       }},
      {"MoveAcrossYears",
       [](JournalReorderTest& test, const Layout& layout) {
         const Record record = test.Only(layout.edited);
         // The edited record is a 2024 one in all four layouts, so the date becomes 3 March 2023.
         // In the last layout that is the year of the records in 2023.journal.
         const int year = record.Date.year() == 2024 ? 2023 : 2024;
         return static_cast<JournalReorderTableTest&>(test).Redate(layout.edited,
                                                                   QDate(year, 3, 3));
       },
       unchanged},
  };
}

// Runs each operation on each layout. What hledger reads from the untouched files is the
// reference; the operation's expect adjusts a copy of it, and afterwards both hledger and the
// program must agree with that copy.
TEST_F(JournalReorderTableTest, EveryRecordStaysOnceAndEveryAmountReadsTheSame) {
  for (const Layout& layout : Layouts()) {
    // What hledger reads before any change.
    for (const auto& [name, text] : layout.files) WriteFile(name, text);
    // Taken once per layout, since every operation begins with the same text.
    const std::map<QString, int> descriptions_before = HledgerDescriptions(Main());
    const Totals totals_before = HledgerTotals(Main());
    for (const Operation& operation : Operations()) {
      SCOPED_TRACE(layout.name + " / " + operation.name);
      // Undoes what the previous operation wrote; the load after it makes the journal hold these
      // bytes and not the earlier result.
      for (const auto& [name, text] : layout.files) WriteFile(name, text);
      Load();
      std::map<QString, int> descriptions = descriptions_before;
      Totals totals = totals_before;
      // The program and hledger must agree before the change, otherwise a difference afterwards
      // would say nothing about the operation.
      ASSERT_EQ(OurDescriptions(), descriptions);
      operation.expect(descriptions, totals, layout);

      const Result<Unit> result = operation.run(*this, layout);
      ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();

      ExpectHledgerAccepts(Main());
      EXPECT_EQ(HledgerDescriptions(Main()), descriptions);
      const Totals now = HledgerTotals(Main());
      EXPECT_EQ(now, totals) << Describe(now);
      // The program reads what hledger reads.
      EXPECT_EQ(OurDescriptions(), descriptions);
      // A comment block keeps its text; a directive keeps its place.
      for (const auto& [name, text] : layout.files) {
        // Here text is the file before the operation and written the file after it. The conditions
        // look at text, so a block or directive that has vanished fails the check and does not
        // skip it.
        const QByteArray written = ReadFile(name);
        if (text.contains("comment\n")) {
          EXPECT_TRUE(
              written.contains("comment\n2024-01-15 Hidden\n    Expenses:Food  $1000.00\n"
                               "    Assets:Cash\nend comment\n"))
              << written.toStdString();
        }
        if (text.startsWith("include 2023.journal\ncommodity")) {
          EXPECT_TRUE(written.startsWith("include 2023.journal\ncommodity 1.000,00 EUR\n"));
        }
      }
      for (const auto& [name, text] : layout.files) QFile::remove(Path(name));
    }
  }
}

// A record that keeps its year stays in its file, even when the year's newest record is elsewhere.
TEST_F(JournalReorderTableTest, AnEditThatKeepsTheYearNeverMovesTheRecordToAnotherFile) {
  // The include layout: Bravo of 20 January is in main.journal, Delta and Echo are in
  // other.journal.
  const Layout layout = Layouts()[2];
  for (const auto& [name, text] : layout.files) WriteFile(name, text);
  Load();
  const QByteArray main_before = ReadFile("main.journal");
  ASSERT_TRUE(Rename("Delta", "Delta two").IsOk());
  // 30 January makes Echo the newest record of 2024, later than Bravo in the other file, and still
  // it must stay. Echo is looked up after the rename, because the longer payee has pushed its text
  // further down the file.
  ASSERT_TRUE(Redate("Echo", QDate(2024, 1, 30)).IsOk());
  EXPECT_EQ(ReadFile("main.journal"), main_before);
  EXPECT_TRUE(Only("Delta two").Source->File.Text().endsWith("other.journal"));
  EXPECT_TRUE(Only("Echo").Source->File.Text().endsWith("other.journal"));
  EXPECT_EQ(ReadFile("other.journal"),
            "; other\n"
            "\n"
            "2024-01-12 Delta two\n"
            "    Expenses:Food  7.50 EUR\n"
            "    Assets:Cash\n"
            "\n"
            "2024-01-30 Echo\n"
            "    Expenses:Food  $14.00\n"
            "    Assets:Cash\n");
}

// ---- a failure after the write ----

// A record that cannot be found again after it was written (its payee reads back as a payee and
// a comment) is taken back: every file is as it was, byte for byte.
TEST_F(JournalReorderTest, AWriteWhoseRecordIsNotFoundAgainLeavesEveryFileAsItWas) {
  const QStringList names{"main.journal", "includes/2023.journal", "includes/2024.journal"};
  // Puts the three files back before each case, so no case sees what another left.
  const auto write_journal = [&] {
    WriteFile("main.journal",
              "; household\n"
              "include includes/2023.journal\n"
              "include includes/2024.journal\n");
    WriteFile("includes/2023.journal",
              "2023-05-01 Old\n    Expenses:Food  $5.00\n    Assets:Cash\n");
    WriteFile("includes/2024.journal",
              "2024-02-01 Shop\n    Expenses:Food  $3.00\n    Assets:Cash\n\n"
              "2024-03-01 Later\n    Expenses:Food  $4.00\n    Assets:Cash\n");
  };
  // A payee that reads back otherwise is written in a form that reads back as saved; a date
  // past the year 9999 is written as no header reads it.
  const QString unreadable = QStringLiteral("Shop");
  // This date is what keeps the record from being found again; the payee stays "Shop" throughout.
  const QDate unreadable_date(10000, 1, 1);
  struct Case {
    const char* name;
    std::function<Result<Unit>()> run;
  };
  const std::vector<Case> cases{
      {"payee edit in place",
       [&] {
         const Record shop = Only("Shop");
         Record changed = shop.WithPayee(unreadable);
         changed.Date = unreadable_date;
         return Dropped(WaitFor(records_->UpdateAsync(changed, shop)));
       }},
      {"date edit that sorts",
       [&] {
         const Record shop = Only("Shop");
         Record changed = shop.WithPayee(unreadable);
         // Ninety days on is 31 March 10000, still the same year as in the case before.
         changed.Date = unreadable_date.addDays(90);
         return Dropped(WaitFor(records_->UpdateAsync(changed, shop)));
       }},
      {"move to another year",
       [&] {
         const Record shop = Only("Shop");
         Record changed = shop.WithPayee(unreadable);
         // Year 10001, one of the year files watched below.
         changed.Date = unreadable_date.addYears(1);
         return Dropped(WaitFor(records_->UpdateAsync(changed, shop)));
       }},
      {"add into a new year file",
       [&] {
         Record added = Only("Shop").WithPayee(unreadable);
         // The copy of Shop carries Shop's place in its file; a record to be added has none yet.
         added.Source.reset();
         added.Date = unreadable_date.addYears(2);
         return Dropped(WaitFor(records_->AddAsync(added)));
       }},
  };
  // Files that an operation could create for a new year. They are compared too, so one left behind
  // after a failed write is noticed.
  const QStringList year_files{"includes/2025.journal", "includes/10000.journal",
                               "includes/10001.journal", "includes/10002.journal"};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (const QString& year_file : year_files) QFile::remove(Path(year_file));
    write_journal();
    Load();
    const std::map<QString, QByteArray> before = Files(names + year_files);
    const Result<Unit> result = test.run();
    ASSERT_FALSE(result.IsOk());
    EXPECT_TRUE(result.Error().Message.contains("not found") ||
                result.Error().Message.contains("could not find the record after writing"))
        << result.Error().Message.toStdString();
    // Compares contents and existence together: the old files have their old bytes and no year
    // file has appeared.
    EXPECT_EQ(Files(names + year_files), before);
    // What the program shows is the files.
    EXPECT_EQ(journal_->Records()->size(), 3u);
    ExpectHledgerAccepts(Main());
  }
}

// ---- bytes of the lines an edit leaves alone ----

TEST_F(JournalReorderTest, ALatin1ByteSurvivesAPayeeEditAndARenameOfAnotherPosting) {
  // \xE9 and \xE0 followed by plain letters are not valid UTF-8, so a line decoded and encoded
  // again as UTF-8 would lose them. When changing this text, note that a hex escape takes in every
  // hex digit after it: a letter from a to f directly behind \xE9 would become part of the escape.
  const QByteArray text =
      "2024-01-05 Shop | caf\xE9 au lait  ; note\n"
      "    Expenses:Food      $5.00  ; d\xE9j\xE0 vu\n"
      "    Assets:Cash\n"
      "\n"
      "2024-01-06 Other\n"
      "    Expenses:Food  $1.00\n"
      "    Assets:Cash\n";
  WriteFile("main.journal", text);
  Load();

  const Record shop = Only("Shop");
  const Result<Record> edited = WaitFor(records_->UpdateAsync(shop.WithPayee("Market"), shop));
  ASSERT_TRUE(edited.IsOk()) << edited.Error().Message.toStdString();
  QByteArray expected = text;
  // The edit is in the very line that holds a Latin-1 byte, and everything after the payee must
  // stay as it is.
  expected.replace("2024-01-05 Shop |", "2024-01-05 Market |");
  EXPECT_EQ(ReadFile("main.journal"), expected);

  const Result<Account> renamed = WaitFor(accounts_.RenameAccountAsync(
      AccountPath("Assets:Cash"), AccountPath("Assets:Wallet"), std::nullopt));
  ASSERT_TRUE(renamed.IsOk()) << renamed.Error().Message.toStdString();
  // Replaces both occurrences, one in each record. expected already holds the payee edit, so this
  // also shows that the rename left that edit alone.
  expected.replace("    Assets:Cash\n", "    Assets:Wallet\n");
  EXPECT_EQ(ReadFile("main.journal"), expected);
}

// Every record of a hand-written journal written back unchanged, one by one and all at once:
// the file keeps every byte and is not written at all.
TEST_F(JournalReorderTest, AnUpdateThatChangesNothingWritesNothing) {
  // Slashed and one-digit dates, tabs, uneven indents, blank lines with spaces, "$12.5" and a last
  // line without a newline: writing any of it anew in a uniform style would change bytes.
  const QByteArray text =
      "; kept by hand\n"
      "2011/2/17 * Grocer|   ; paid  ,  tag:x\n"
      "  Expenses:Food\t\t$12.5\n"
      "      Assets:Checking   ; from checking\n"
      "   \n"
      "2011/02/18 ! Cafe | lunch \n"
      "    Expenses:Food    3 EUR @ $1.10\n"
      "    Assets:Cash  = $-20\n"
      "\t\n"
      "\n"
      "2011-2-19 Shop | a\xE9\n"
      "    Expenses:Food  $1,000.00\n"
      "    Assets:Cash";
  // The second round turns each line end into CRLF, so the line ends must survive as well.
  for (const QByteArray& journal : {text, QByteArray(text).replace("\n", "\r\n")}) {
    SCOPED_TRACE(journal.contains("\r\n") ? "CRLF" : "LF");
    WriteFile("main.journal", journal);
    Load();
    // The counter belongs to the fixture and both rounds share it, so the later check compares
    // with this figure and not with zero.
    const int writes = files_->TotalWrites();
    // A copy of its own, so the loop does not depend on the journal's list while updates run.
    const std::vector<Record> all = journal_->Records()->ToVector();
    ASSERT_EQ(all.size(), 3u);
    for (const Record& record : all) {
      // Fetches the record as the journal holds it now, since an earlier update in the loop may
      // have replaced the list.
      const Option<Record> current = journal_->FindStored(record);
      ASSERT_TRUE(current.HasValue());
      const Result<Record> updated =
          WaitFor(records_->UpdateAsync(current.Value(), current.Value()));
      ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
    }
    std::vector<RecordModification> unchanged;
    for (const Record& record : *journal_->Records()) unchanged.push_back({record, record});
    ASSERT_TRUE(WaitFor(bulk_.WriteModifiedRecordsAsync(unchanged, "Rewrite")).IsOk());
    EXPECT_EQ(ReadFile("main.journal"), journal);
    // Equal bytes alone would also pass if the file were rewritten with the same content; the
    // count rules that out.
    EXPECT_EQ(files_->TotalWrites(), writes);
  }
}

// ---- reading a header ----

TEST(JournalReorderParseTest, AnEmptyMemoAfterTheBarIsNoPartOfThePayee) {
  const std::vector<ParseResult> results =
      JournalParser::ParseAll("2024-01-05 Shop | \n    Expenses:Food  $1\n    Assets:Cash\n", "f");
  // front() below needs at least one result, and get_if gives null if the first is something other
  // than a record; both end the test before a bad access.
  ASSERT_FALSE(results.empty());
  const auto* record = std::get_if<RecordParseResult>(&results.front());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Record.Payee, "Shop");
  // An absent memo and an empty one are both accepted.
  EXPECT_EQ(record->Record.Memo().value_or(QString()), "");
}

TEST_F(JournalReorderTest, AMemoWithoutAPayeeIsWrittenAndFoundAsThePayee) {
  WriteFile("main.journal", "2024-01-05 Shop |\n    Expenses:Food  $1\n    Assets:Cash\n");
  Load();
  // Only() records a failure but lets the test go on with an empty Record; this ASSERT stops it
  // there.
  ASSERT_EQ(Only("Shop").Payee, "Shop");
  const Record shop = Only("Shop");
  const Result<Record> updated =
      WaitFor(records_->UpdateAsync(shop.WithPayee(QString()).WithMemo(QString("weekly")), shop));
  ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
  // With no payee before it the memo is the whole description, and hledger takes a description
  // without a bar as the payee. The record therefore comes back with "weekly" as payee and no
  // memo, not as it was handed in.
  EXPECT_EQ(updated.Value().Payee, "weekly");
  const auto run = RunHledger({"-f", Main(), "payees"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_EQ(run.Output.trimmed(), "weekly");
  EXPECT_EQ(Only("weekly").Memo().value_or(QString()), "");
}

// ---- files the load leaves out ----

TEST_F(JournalReorderTest, AMissingIncludedFileIsNamedAndTheOtherFilesStay) {
  WriteFile("main.journal",
            "include a.journal\n"
            "include gone.journal\n"
            "\n"
            "2024-01-05 Main\n    Expenses:Food  $1\n    Assets:Cash\n");
  WriteFile("a.journal", "2024-01-04 InA\n    Expenses:Food  $2\n    Assets:Cash\n");
  const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Main()));
  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  // Main stands after the line for the missing file, so reading has to go on past that include.
  EXPECT_EQ(OurDescriptions(), (std::map<QString, int>{{"InA", 1}, {"Main", 1}}));
  ASSERT_EQ(journal_->Snapshot()->LoadProblems.size(), 1);
  EXPECT_TRUE(journal_->Snapshot()->LoadProblems[0].contains(Path("gone.journal")));
  EXPECT_TRUE(journal_->Snapshot()->LoadProblems[0].contains("not found"));

  // Deleted behind the program's back: a reload keeps the rest and names the gap.
  QFile::remove(Path("a.journal"));
  // The two files change places: the one that was missing now exists and the one that was read is
  // gone.
  WriteFile("gone.journal", "2024-01-03 Back\n    Expenses:Food  $3\n    Assets:Cash\n");
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  EXPECT_EQ(OurDescriptions(), (std::map<QString, int>{{"Back", 1}, {"Main", 1}}));
  // Still one problem: the reload's list replaces the earlier one, so gone.journal is no longer
  // named.
  ASSERT_EQ(journal_->Snapshot()->LoadProblems.size(), 1);
  EXPECT_TRUE(journal_->Snapshot()->LoadProblems[0].contains(Path("a.journal")));
  // The entry file itself missing is still a failed load.
  EXPECT_FALSE(WaitFor(journal_->LoadAsync(Path("none.journal"))).IsOk());
}

TEST_F(JournalReorderTest, AnIncludedFileBeyondTheSizeLimitIsRefusedWithoutBeingRead) {
  WriteFile("main.journal",
            "include huge.journal\n\n2024-01-05 Main\n    Expenses:Food  $1\n    Assets:Cash\n");
  {
    // Sparse: it takes no room on the disk, and is never read.
    QFile huge(Path("huge.journal"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the limit. Leaving this block closes the file before the load looks at it.
    ASSERT_TRUE(huge.resize(JournalFileWalker::kMaxFileBytes + 1));
  }
  const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Main()));
  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  EXPECT_EQ(OurDescriptions(), (std::map<QString, int>{{"Main", 1}}));
  ASSERT_EQ(journal_->Snapshot()->LoadProblems.size(), 1);
  // The number in the message goes with kMaxFileBytes; a different limit needs a different text
  // here.
  EXPECT_TRUE(journal_->Snapshot()->LoadProblems[0].contains("larger than 1024 MB"))
      << journal_->Snapshot()->LoadProblems[0].toStdString();

  // The same file as the entry: there is no other journal to keep, so the load fails with the
  // message instead of listing a problem.
  const Result<Unit> entry = WaitFor(journal_->LoadAsync(Path("huge.journal")));
  ASSERT_FALSE(entry.IsOk());
  EXPECT_TRUE(entry.Error().Message.contains("larger than 1024 MB"));
}

}  // namespace journal_reorder_peer_test
}  // namespace quintavel
