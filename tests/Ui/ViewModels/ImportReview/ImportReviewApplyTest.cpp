/*
 * These tests apply an import review to a real journal on disk and check what ends up in its
 * files. The fixture writes a main journal that includes two yearly files, loads it through the
 * repositories, and collects commit messages from the bus. A test pairs bank rows with stored
 * records, builds a view model from those rows, settles the choices and waits for the apply. It
 * then reads the files back as text and, where something was written, usually has hledger parse
 * the result. Tests that replace a yearly file must reload the journal before looking up records
 * in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/ReviewFixtures.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {
namespace import_review_apply_test {

using namespace review_fixtures;
using testing::DrainEvents;
using testing::RunHledger;
using testing::WaitFor;
using T = RecordMergeType;

const QString kAccount = QStringLiteral("Assets:Checking");

constexpr char kMain[] =
    "account Assets:Checking\n"
    "account Expenses:Food\n"
    "\n"
    "include includes/2023.journal\n"
    "include includes/2024.journal\n";

// The second posting has no amount, so its value is implied by the first: $3.00. Most tests use
// this file as the one an apply must leave alone.
constexpr char k2023[] =
    "2023-12-30 Bakery\n"
    "    Assets:Checking    $-3.00\n"
    "    Expenses:Food\n";

// Each record serves one kind of review row: Coffee Shop is matched, Grocer conflicts, Gym is
// missing at the bank, Rent is still marked "!", and Tagged already carries an import tag.
// Expected lines below repeat these dates and amounts literally, so a change here must be carried
// over to them.
constexpr char k2024[] =
    "2024-03-01 Coffee Shop\n"
    "    Assets:Checking    $-4.50\n"
    "    Expenses:Food    $4.50\n"
    "\n"
    "2024-03-02 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food    $12.50\n"
    "\n"
    "2024-03-03 Gym\n"
    "    Assets:Checking    $-30.00\n"
    "    Expenses:Food    $30.00\n"
    "\n"
    "2024-03-04 ! Rent\n"
    "    Assets:Checking    $-800.00\n"
    "    Expenses:Food    $800.00\n"
    "\n"
    "2024-03-05 Tagged\n"
    "    Assets:Checking    $-9.00  ; import:old:abcdef\n"
    "    Expenses:Food    $9.00\n";

// The day must be in ISO form, such as "2024-03-01". Qt turns other text into an invalid date
// without raising an error, so a typo would surface only later as an odd test result.
BankRecord Row(const char* day, const char* amount, const QString& id, const QString& payee) {
  BankRecord row =
      Bank(QDate::fromString(QString::fromLatin1(day), Qt::ISODate), amount, id, payee);
  return row;
}

class ImportReviewApplyTest : public testing::TempDirTest {
 public:
  // Only non-fatal expectations work in this constructor, because googletest's ASSERT macros
  // return from the enclosing function, which a constructor does not allow.
  ImportReviewApplyTest() {
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
    WriteFile(QStringLiteral("main.journal"), kMain);
    WriteFile(QStringLiteral("includes/2023.journal"), k2023);
    WriteFile(QStringLiteral("includes/2024.journal"), k2024);
    // Only the main file is named here; the yearly files come in through its include lines, so
    // they must already be on disk.
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path(QStringLiteral("main.journal"))));
    EXPECT_TRUE(loaded.IsOk());
    // Dropping whatever the load published lets the tests count commits from zero.
    commits_.clear();
  }

  // Finds the first record with this payee and returns a copy, so payees in the test journals
  // should be unique. A miss marks the test as failed but does not stop it: the caller carries on
  // with an empty record. The lookup reads the repository's current records, so after an apply or
  // a reload it must be called again to see the change.
  Record Stored(const QString& payee) const {
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) return record;
    }
    ADD_FAILURE() << "no record " << payee.toStdString();
    return {};
  }

  // Pass nullopt for the side that does not exist: no bank row for a journal-only record, no
  // record for a bank-only row.
  ReviewRow Review(T type, std::optional<BankRecord> bank, std::optional<Record> ours) const {
    // The qualifier is needed because the Row helper in this namespace hides the fixture function
    // of the same name.
    ReviewRow row = review_fixtures::Row(type, std::move(bank), std::move(ours));
    row.AccountPath = kAccount;
    return row;
  }

 protected:
  // Builds a view model reviewing one account. The rows move into a shared constant vector. Four
  // of the seven services are null, so a test that exercises one of them has to build its own set.
  std::unique_ptr<ImportReviewViewModel> Make(std::vector<ReviewRow> rows) {
    AccountReviewData data;
    data.AccountPath = kAccount;
    data.FuzzyMatchDays = 3;
    data.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(std::move(rows));
    std::vector<AccountReviewData> accounts{data};
    auto vm = std::make_unique<ImportReviewViewModel>(
        std::move(accounts),
        ImportReviewServices{records_, nullptr, bus_, formatter_, nullptr, nullptr, nullptr});
    // Pending events are processed first, so tests do not start changing choices while work queued
    // during construction is still waiting.
    DrainEvents();
    return vm;
  }

  // Returns raw bytes, so comparing two snapshots also catches changes in spacing or line ends.
  QByteArray Year(int year) const {
    return ReadFile(QStringLiteral("includes/%1.journal").arg(year));
  }

  // Runs hledger from the main file, which makes it follow the includes. "check" must accept the
  // journal and "bal" must be able to compute balances; the error output is shown if either exits
  // with a non-zero code.
  void ExpectHledgerReads() const {
    const auto check = RunHledger({"-f", Path(QStringLiteral("main.journal")), "check"});
    EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
    const auto balance = RunHledger({"-f", Path(QStringLiteral("main.journal")), "bal"});
    EXPECT_EQ(balance.ExitCode, 0) << balance.Errors.toStdString();
  }

  // Declared first so that the US English locale is in force before the other members are built
  // and until they are gone. The expected texts rely on a point as the decimal mark, as in $-4.50.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  // Both repositories share this file system, so a write hook set on it covers the journal's
  // writes as well as the records'. Members are initialised in declaration order, so the bus and
  // the file system must stay above the repositories that take them.
  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(formatter_);
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  QStringList commits_;
  // Declared after commits_ and therefore destroyed before it, since the handler appends to that
  // list through the captured fixture pointer.
  Subscriber commits_subscription_;
};

// One parameterised case. The rows come from a function because parameters are created before any
// fixture exists, while the stored records can be looked up only in a loaded journal. The name
// becomes part of the test's name, so it must be unique and limited to letters, digits and
// underscores.
struct ApplyCase {
  const char* name;
  // The review's rows over the loaded journal, and the choice of the first undecided row.
  std::function<std::vector<ReviewRow>(const ImportReviewApplyTest&)> rows;
  ResolveChoice choice;
  // Lines of includes/2024.journal after the apply that must be there, and that must not.
  QStringList present;
  QStringList absent;
};

class ApplyCaseTest : public ImportReviewApplyTest,
                      public ::testing::WithParamInterface<ApplyCase> {
 public:
  using ImportReviewApplyTest::Review;
  using ImportReviewApplyTest::Stored;
};

// Expected tags come from the generator itself, so the tests check that the right row's tag
// reaches the file, not how a tag is spelled.
QString Tag(const BankRecord& row) { return ImportTagGenerator::Generate(row); }

// The text with every run of blanks made one, so lines compare whatever their amount column.
QString Squeezed(QString text) {
  // Matches spaces only, so line breaks survive. "    Assets:Checking    $-4.50  ; import:"
  // becomes " Assets:Checking $-4.50 ; import:", with one leading blank left from the indent.
  static const QRegularExpression blanks(QStringLiteral(" {2,}"));
  return text.replace(blanks, QStringLiteral(" "));
}

// Same day and amount as the stored Coffee Shop record, so the missing tag is the only thing to
// write.
const BankRecord kCoffee =
    Row("2024-03-01", "-4.50", QStringLiteral("b1"), QStringLiteral("COFFEE"));
const BankRecord kTaggedBank =
    Row("2024-03-05", "-9.00", QStringLiteral("b5"), QStringLiteral("TAGGED"));
// The bank reports $-15.00 where the journal's Grocer record has $-12.50.
const BankRecord kGrocer =
    Row("2024-03-02", "-15.00", QStringLiteral("b2"), QStringLiteral("GROCER"));
// Agrees with the stored Rent record in day and amount, but is no longer pending at the bank while
// the journal still marks it "!".
const BankRecord kRent =
    WithPending(Row("2024-03-04", "-800.00", QStringLiteral("b4"), QStringLiteral("RENT")), false);
const BankRecord kNew = Row("2024-03-06", "-42.10", QStringLiteral("b6"), QStringLiteral("Market"));
// The amount stays a plain -20.00; the source currency alone must lead to EUR being written
// instead of a dollar sign.
BankRecord InEuro() {
  BankRecord row = Row("2024-03-07", "-20.00", QStringLiteral("b7"), QStringLiteral("Paris Cafe"));
  row.SourceCurrency = QStringLiteral("EUR");
  return row;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCaseTest,
    ::testing::Values(
        ApplyCase{"MatchedGetsTheTag",
                  [](const ImportReviewApplyTest& t) {
                    // The posting keeps its amount and gains the tag as a trailing comment.
                    return std::vector<ReviewRow>{
                        t.Review(T::Matched, kCoffee, t.Stored("Coffee Shop"))};
                  },
                  ResolveChoice::Bank,
                  {QStringLiteral("    Assets:Checking    $-4.50  ; import:") + Tag(kCoffee)},
                  {}},
        ApplyCase{"ConflictTakesTheBankAmount",
                  [](const ImportReviewApplyTest& t) {
                    // Both postings must move together: checking goes from $-12.50 to $-15.00 and
                    // the expense from $12.50 to $15.00, so the record still sums to zero.
                    return std::vector<ReviewRow>{
                        t.Review(T::Conflict, kGrocer, t.Stored("Grocer"))};
                  },
                  ResolveChoice::Bank,
                  {QStringLiteral("    Assets:Checking    $-15.00"),
                   QStringLiteral("    Expenses:Food    $15.00")},
                  {QStringLiteral("$-12.50"), QStringLiteral("$12.50")}},
        ApplyCase{"JournalOnlyIsDeleted",
                  [](const ImportReviewApplyTest& t) {
                    // The bank has no such row, so choosing the bank's side means removing the
                    // record from the journal.
                    return std::vector<ReviewRow>{
                        t.Review(T::OursOnly, std::nullopt, t.Stored("Gym"))};
                  },
                  ResolveChoice::Bank,
                  {},
                  {QStringLiteral("2024-03-03 Gym")}},
        ApplyCase{"StatusChangedIsCleared",
                  [](const ImportReviewApplyTest& t) {
                    return std::vector<ReviewRow>{
                        t.Review(T::StatusChanged, kRent, t.Stored("Rent"))};
                  },
                  ResolveChoice::Bank,
                  {QStringLiteral("2024-03-04 * Rent")},
                  {QStringLiteral("2024-03-04 ! Rent")}},
        ApplyCase{"BankOnlyWithoutCategory",
                  [](const ImportReviewApplyTest& t) {
                    // With no category set on the row, the balancing $42.10 goes to
                    // Expenses:Uncategorized.
                    return std::vector<ReviewRow>{t.Review(T::BankOnly, kNew, std::nullopt)};
                  },
                  ResolveChoice::Bank,
                  {QStringLiteral("2024-03-06 Market"),
                   QStringLiteral("    Assets:Checking  $-42.10  ; import:") + Tag(kNew),
                   QStringLiteral("    Expenses:Uncategorized  $42.10")},
                  {}},
        ApplyCase{"BankOnlyWithCategory",
                  [](const ImportReviewApplyTest& t) {
                    // Works on a copy, because kNew is shared with other tests that need it
                    // without a category. "Groceries" must come out as the account
                    // Expenses:Groceries.
                    BankRecord row = kNew;
                    row.Category = QStringLiteral("Groceries");
                    return std::vector<ReviewRow>{t.Review(T::BankOnly, row, std::nullopt)};
                  },
                  ResolveChoice::Bank,
                  {QStringLiteral("    Expenses:Groceries  $42.10")},
                  {QStringLiteral("Uncategorized")}},
        ApplyCase{
            "BankOnlyInEuro",
            [](const ImportReviewApplyTest& t) {
              // Both postings are expected in EUR and both note the original currency, but the
              // import tag is expected on the checking side.
              return std::vector<ReviewRow>{t.Review(T::BankOnly, InEuro(), std::nullopt)};
            },
            ResolveChoice::Bank,
            {QStringLiteral("Assets:Checking EUR-20.00 ; original: EUR, import:") + Tag(InEuro()),
             QStringLiteral("Expenses:Uncategorized EUR20.00 ; original: EUR")},
            {QStringLiteral("$20.00")}}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST_P(ApplyCaseTest, WritesTheRowAsOneCommitThatHledgerReads) {
  const ApplyCase& c = GetParam();
  auto vm = Make(c.rows(*this));
  const QByteArray before2023 = Year(2023);
  for (ImportReviewRowViewModel* row : vm->Rows().Typed()) {
    // Matched rows are skipped: they have no two sides to choose between and are applied as they
    // are.
    if (!row->IsMatched()) row->SetChoice(c.choice);
  }

  EXPECT_TRUE(WaitFor(vm->ApplyAsync()));

  // File text and expected lines are squeezed alike, so a case may be written with any column
  // spacing.
  const QString text = Squeezed(QString::fromUtf8(Year(2024)));
  for (const QString& line : c.present) {
    EXPECT_TRUE(text.contains(Squeezed(line))) << text.toStdString();
  }
  for (const QString& line : c.absent) {
    EXPECT_FALSE(text.contains(Squeezed(line))) << text.toStdString();
  }
  EXPECT_EQ(Year(2023), before2023);
  EXPECT_EQ(vm->ErrorMessage(), QString());
  EXPECT_EQ(commits_.size(), 1);
  ExpectHledgerReads();
}

// Nothing is left to write here: the matched record already has an import tag, which is kept, and
// the other four rows are rejected. Such an apply still reports success, but leaves the file byte
// for byte the same and publishes no commit.
TEST_F(ImportReviewApplyTest, MatchedRowWithATagAndDeclinedRowsWriteNothing) {
  auto vm = Make({Review(T::Matched, kTaggedBank, Stored("Tagged")),
                  Review(T::Conflict, kGrocer, Stored("Grocer")),
                  Review(T::OursOnly, std::nullopt, Stored("Gym")),
                  Review(T::StatusChanged, kRent, Stored("Rent")),
                  Review(T::BankOnly, kNew, std::nullopt)});
  vm->RejectAll();
  const QByteArray before = Year(2024);

  EXPECT_TRUE(WaitFor(vm->ApplyAsync()));

  EXPECT_EQ(Year(2024), before);
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(ImportReviewApplyTest, EveryClassTogetherIsOneCommit) {
  auto vm = Make({Review(T::Matched, kCoffee, Stored("Coffee Shop")),
                  Review(T::Conflict, kGrocer, Stored("Grocer")),
                  Review(T::OursOnly, std::nullopt, Stored("Gym")),
                  Review(T::StatusChanged, kRent, Stored("Rent")),
                  Review(T::BankOnly, kNew, std::nullopt)});
  // The journal-only record is kept unless ticked; here the user ticks every row.
  vm->AcceptAll();

  EXPECT_TRUE(WaitFor(vm->ApplyAsync()));

  // Fixes both the number of commits and the text. The 5 counts one for each row, with the deleted
  // record included.
  EXPECT_THAT(commits_, ::testing::ElementsAre(QStringLiteral("Import 5 records")));
  const QString text = QString::fromUtf8(Year(2024));
  EXPECT_TRUE(text.contains(QStringLiteral("import:") + Tag(kCoffee)));
  EXPECT_TRUE(text.contains(QStringLiteral("$-15.00")));
  EXPECT_FALSE(text.contains(QStringLiteral("Gym")));
  EXPECT_TRUE(text.contains(QStringLiteral("2024-03-04 * Rent")));
  EXPECT_TRUE(text.contains(QStringLiteral("2024-03-06 Market")));
  ExpectHledgerReads();
}

TEST_F(ImportReviewApplyTest, AFailedWriteOfTheLastFileLeavesEveryFileAsItWas) {
  // The stamp goes into 2023's file first; the new record's file then fails.
  const BankRecord bakery =
      Row("2023-12-30", "-3.00", QStringLiteral("b0"), QStringLiteral("BAKERY"));
  auto vm = Make({Review(T::Matched, bakery, Stored("Bakery")),
                  Review(T::Conflict, kGrocer, Stored("Grocer")),
                  Review(T::BankOnly, kNew, std::nullopt)});
  const QByteArray main = ReadFile(QStringLiteral("main.journal"));
  const QByteArray before2023 = Year(2023);
  const QByteArray before2024 = Year(2024);
  // The rewrite of 2024's file goes through; its append (the last write) fails.
  int writes_of_2024 = 0;
  files_->BeforeEachWrite([&](const QString& path) {
    // The path is tested first, so writes to other files do not advance the counter. The first
    // write of 2024's file makes it 1 and passes; the second makes it 2 and is set to fail.
    if (path.endsWith(QStringLiteral("2024.journal")) && ++writes_of_2024 == 2) {
      files_->FailWritesTo(path);
    }
  });

  EXPECT_FALSE(WaitFor(vm->ApplyAsync()));

  // Two writes had already gone through, the stamp in 2023's file and the rewrite of 2024's, so
  // equal bytes here mean that they were undone.
  EXPECT_EQ(ReadFile(QStringLiteral("main.journal")), main);
  EXPECT_EQ(Year(2023), before2023);
  EXPECT_EQ(Year(2024), before2024);
  // Only the start of the message is compared; it names the step that failed, and the rest depends
  // on the underlying error.
  EXPECT_TRUE(vm->ErrorMessage().startsWith(QStringLiteral("Failed to add records: ")))
      << vm->ErrorMessage().toStdString();
  EXPECT_FALSE(vm->IsApplying());
  EXPECT_TRUE(commits_.isEmpty());
  // Proves that the failure was really triggered; without a second write, unchanged files would
  // say nothing about undoing.
  EXPECT_GE(writes_of_2024, 2);
}

TEST_F(ImportReviewApplyTest, ARecordReviewedUnderTwoAccountsKeepsBothChanges) {
  // A transfer between two reviewed accounts: each side is stamped, the second from the first.
  WriteFile(QStringLiteral("includes/2024.journal"),
            "2024-03-08 Move\n"
            "    Assets:Checking    $-50.00\n"
            "    Assets:Savings    $50.00\n");
  // Writing the file does not update the records held in memory, so the reload has to come before
  // Stored can find the new one.
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  // Both reviews get this same untagged copy. Writing the second side straight from it would lose
  // the tag that the first side had just added.
  const Record move = Stored(QStringLiteral("Move"));
  const BankRecord out = Row("2024-03-08", "-50.00", QStringLiteral("c1"), QStringLiteral("MOVE"));
  const BankRecord in = Row("2024-03-08", "50.00", QStringLiteral("s1"), QStringLiteral("MOVE"));
  AccountReviewData checking;
  checking.AccountPath = kAccount;
  checking.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(
      std::vector<ReviewRow>{Review(T::Matched, out, move)});
  // Starts as a copy of the checking review; its path and rows are then replaced, which leaves the
  // first review's own rows untouched.
  AccountReviewData savings = checking;
  ReviewRow saving_row = Review(T::Matched, in, move);
  // Review always sets the checking account, so the savings path has to be put in afterwards.
  saving_row.AccountPath = QStringLiteral("Assets:Savings");
  savings.AccountPath = QStringLiteral("Assets:Savings");
  savings.PreReconciledRows =
      std::make_shared<const std::vector<ReviewRow>>(std::vector<ReviewRow>{saving_row});
  // Built directly because Make takes the rows of a single account.
  ImportReviewViewModel vm(
      {checking, savings},
      ImportReviewServices{records_, nullptr, bus_, formatter_, nullptr, nullptr, nullptr});
  DrainEvents();

  EXPECT_TRUE(WaitFor(vm.ApplyAsync()));

  const QString text = QString::fromUtf8(Year(2024));
  EXPECT_TRUE(text.contains(QStringLiteral("import:") + Tag(out))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("import:") + Tag(in))) << text.toStdString();
  ExpectHledgerReads();
}

// The record has $-10.00 and $-5.00 on the same account and the bank says $-20.00, which gives no
// rule for sharing out the difference. The apply must fail with a message naming the payee, the
// date and the account.
TEST_F(ImportReviewApplyTest, AConflictOnARecordWithTwoPostingsOnTheAccountIsRefused) {
  WriteFile(QStringLiteral("includes/2024.journal"),
            "2024-03-09 Split\n"
            "    Assets:Checking    $-10.00\n"
            "    Assets:Checking    $-5.00\n"
            "    Expenses:Food    $15.00\n");
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  const QByteArray before = Year(2024);
  const BankRecord bank = Row("2024-03-09", "-20.00", QStringLiteral("x"), QStringLiteral("SPLIT"));
  // The second row could be written by itself; it is here to show that one refused row holds back
  // the whole apply.
  auto vm = Make({Review(T::Conflict, bank, Stored(QStringLiteral("Split"))),
                  Review(T::BankOnly, kNew, std::nullopt)});

  EXPECT_FALSE(WaitFor(vm->ApplyAsync()));

  EXPECT_EQ(Year(2024), before);
  EXPECT_EQ(vm->ErrorMessage(),
            QStringLiteral("Failed to update record: Split on 2024-03-09 has several postings on "
                           "Assets:Checking; the bank amount cannot be divided between them"));
}

// The bank row carries a bare -15.00 with no source currency set here, so EUR has to come from the
// journal's own posting. Both postings change, from 12.50 to 15.00 with their signs kept.
TEST_F(ImportReviewApplyTest, AForeignConflictKeepsItsCommodity) {
  WriteFile(QStringLiteral("includes/2024.journal"),
            "2024-03-10 Abroad\n"
            "    Assets:Checking    -12.50 EUR\n"
            "    Expenses:Food    12.50 EUR\n");
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  const BankRecord bank =
      Row("2024-03-10", "-15.00", QStringLiteral("e"), QStringLiteral("ABROAD"));
  auto vm = Make({Review(T::Conflict, bank, Stored(QStringLiteral("Abroad")))});

  EXPECT_TRUE(WaitFor(vm->ApplyAsync()));

  // Looked up again without a reload, which also shows that the repository's records in memory
  // follow the apply.
  const Record abroad = Stored(QStringLiteral("Abroad"));
  // Must be fatal, since the next lines index both postings.
  ASSERT_EQ(abroad.Postings->size(), 2u);
  EXPECT_EQ((*abroad.Postings)[0].Amount, Money(D("-15.00"), Commodity(QStringLiteral("EUR"))));
  EXPECT_EQ((*abroad.Postings)[1].Amount, Money(D("15.00"), Commodity(QStringLiteral("EUR"))));
  EXPECT_FALSE(Year(2024).contains('$')) << Year(2024).toStdString();
  ExpectHledgerReads();
}

TEST_F(ImportReviewApplyTest, ANewRowBecomesTheOtherSideOfATransferOnlyWhileTransfersMatch) {
  WriteFile(QStringLiteral("includes/2024.journal"),
            "2024-03-08 To savings\n"
            "    Assets:Savings    $50.00\n"
            "    Expenses:Food    $-50.00\n");
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  const QByteArray before = Year(2024);
  const BankRecord out = Row("2024-03-09", "-50.00", QStringLiteral("t1"), QStringLiteral("XFER"));

  for (const bool match : {true, false}) {
    // The first pass changes the file, so each pass restores the starting text and reloads before
    // building its view model.
    WriteFile(QStringLiteral("includes/2024.journal"), before);
    ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
    auto vm = Make({Review(T::BankOnly, out, std::nullopt)});
    vm->SetMatchTransfers(match);

    EXPECT_TRUE(WaitFor(vm->ApplyAsync()));

    const QString text = Squeezed(QString::fromUtf8(Year(2024)));
    // Merged: the savings side stays and the checking side takes the place of the expense.
    EXPECT_EQ(text.contains(QStringLiteral("Expenses:Food")), !match) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("XFER")), !match) << text.toStdString();
    // Holds in both passes: the checking posting and its tag are written whether it joins the old
    // record or starts a new one.
    EXPECT_TRUE(text.contains(QStringLiteral("Assets:Checking $-50.00 ; import:") + Tag(out)))
        << text.toStdString();
    ExpectHledgerReads();
  }
}

}  // namespace import_review_apply_test
}  // namespace quintavel
