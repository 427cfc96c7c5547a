/*
 * Checks bulk renaming of payees, memos and accounts against a real journal file in a temporary
 * folder. The fixture writes six records and loads them; the rename service then hands its changes
 * to the bulk writer, which works on the same journal, file system and bus. Outcomes are read from
 * the returned count, the file's bytes, the number of writes the file system recorded and the
 * commit messages caught from the bus. The last test calls the static field helpers directly,
 * without a journal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace bulk_rename_service_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WaitFor;

// The tests count on these exact records. Three payees read Coffee and one reads coffee, two
// records carry the memo beans, and Assets:Checking occurs in four records, but as the second
// asset in the transfer. The refund has no asset posting. Adding or reordering records changes the
// expected counts and the indexes 0 and 3 used below.
constexpr char kJournal[] =
    "2024-01-01 Coffee | beans\n"
    "    Expenses:Coffee                       $4.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-01-02 coffee\n"
    "    Expenses:Coffee                       $3.00\n"
    "    Assets:Cash\n"
    "\n"
    "2024-01-03 Coffee | beans\n"
    "    Expenses:Coffee                       $5.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-01-04 Transfer\n"
    "    Assets:Savings                        $100.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-01-05 Coffee\n"
    "    Expenses:Coffee                       $2.00\n"
    "    Assets:Checking\n"
    "\n"
    "2024-01-06 Refund\n"
    "    Expenses:Food                         $-2.00\n"
    "    Equity:Opening\n";

class BulkRenameServiceTest : public testing::TempDirTest {
 protected:
  // Subscribing comes before the load, so a JournalChangedEvent published by loading would land in
  // commits_ and break the tests that expect one message or none. The WriteFile call isn't counted
  // by files_, as the tests expect zero writes after a rename that changes nothing.
  BulkRenameServiceTest() {
    subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent e) { commits_.push_back(e.CommitMessage); });
    WriteFile("main.journal", kJournal);
    const auto loaded = WaitFor(journal_->LoadAsync(Path("main.journal")));
    EXPECT_TRUE(loaded.IsOk());
  }

  // Keeps journal order, so a test can see that a renamed record stayed in its place.
  std::vector<QString> Payees() const {
    std::vector<QString> payees;
    for (const Record& record : *journal_->Records()) payees.push_back(record.Payee);
    return payees;
  }

  std::vector<QString> Accounts(const Record& record) const {
    std::vector<QString> accounts;
    for (const Posting& posting : *record.Postings) accounts.push_back(posting.Account.ToString());
    return accounts;
  }

  // Members are built from top to bottom and the later ones take the earlier ones as arguments, so
  // this order has to stay.
  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<BulkWriteService> bulk_ = std::make_shared<BulkWriteService>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus_);
  BulkRenameService rename_{journal_, bulk_};
  Subscriber subscription_;
  std::vector<QString> commits_;
};

TEST_F(BulkRenameServiceTest, RenamingAPayeeRewritesItsRecordsInPlaceAndCommitsOnce) {
  const Result<int> written = WaitFor(rename_.ExecuteAsync("Payees", "Coffee", "Cafe"));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 3);
  // The expected bytes are the original text, searched with the day number in front. Replacing
  // plain Coffee would also hit the Expenses:Coffee postings, which must stay as they are.
  QByteArray expected = kJournal;
  expected.replace("01 Coffee |", "01 Cafe |").replace("03 Coffee |", "03 Cafe |");
  expected.replace("05 Coffee\n", "05 Cafe\n");
  EXPECT_EQ(ReadFile("main.journal"), expected);
  EXPECT_EQ(files_->TotalWrites(), 1);
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Rename payee: \"Coffee\" \u2192 \"Cafe\"")));
  EXPECT_THAT(Payees(), ElementsAre("Cafe", "coffee", "Cafe", "Transfer", "Cafe", "Refund"));
}

TEST_F(BulkRenameServiceTest, RenamingToTheSameValueWritesNothing) {
  const Result<int> written = WaitFor(rename_.ExecuteAsync("Payees", "Coffee", "Coffee"));

  ASSERT_TRUE(written.IsOk());
  // ApplyWholeFieldReplace gives no record when the field already holds the new value, so nothing
  // is left to write or commit.
  EXPECT_EQ(written.Value(), 0);
  EXPECT_EQ(files_->TotalWrites(), 0);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(BulkRenameServiceTest, RenamingAMemoCommitsWithTheMemoPrefix) {
  const Result<int> written = WaitFor(rename_.ExecuteAsync("Memos", "beans", "grounds"));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 2);
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Rename memo: \"beans\" \u2192 \"grounds\"")));
  EXPECT_EQ(ReadFile("main.journal").count("| grounds\n"), 2);
}

TEST_F(BulkRenameServiceTest, RenamingAnAccountMovesOnlyThePrimaryLegOfATransfer) {
  const Result<int> written =
      WaitFor(rename_.ExecuteAsync("Accounts", "Assets:Checking", "Assets:Bank"));

  ASSERT_TRUE(written.IsOk());
  // Checking is the first asset in the records of days 01, 03 and 05, which makes three.
  EXPECT_EQ(written.Value(), 3);
  const auto records = journal_->Records();
  EXPECT_THAT(Accounts(records->at(0)), ElementsAre("Expenses:Coffee", "Assets:Bank"));
  // The transfer's primary account is its first asset, Savings: not listed under Checking.
  EXPECT_THAT(Accounts(records->at(3)), ElementsAre("Assets:Savings", "Assets:Checking"));
  EXPECT_THAT(
      commits_,
      ElementsAre(QStringLiteral("Rename account: \"Assets:Checking\" \u2192 \"Assets:Bank\"")));
}

TEST_F(BulkRenameServiceTest, ATransferLegOnThePrimaryAccountIsTheOnlyOneRenamed) {
  const Record transfer = journal_->Records()->at(3);

  // ReplaceAccount isn't told the old name: it swaps whatever the record's primary account is,
  // here Savings, and leaves the Checking posting alone.
  const std::optional<Record> renamed = BulkRenameService::ReplaceAccount(transfer, "Assets:Bank");

  ASSERT_TRUE(renamed.has_value());
  EXPECT_THAT(Accounts(*renamed), ElementsAre("Assets:Bank", "Assets:Checking"));
}

TEST_F(BulkRenameServiceTest, AnExpensePrimaryAccountIsListedButNeverRenamed) {
  // Without an asset posting in the refund, its expense account serves as the primary one, so the
  // lookup finds the record. The rename below still counts zero: being listed doesn't mean a
  // record can be renamed.
  const auto listed = WaitFor(rename_.GetRecordsForValueAsync("Accounts", "Expenses:Food"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Payee, "Refund");

  const Result<int> written =
      WaitFor(rename_.ExecuteAsync("Accounts", "Expenses:Food", "Expenses:Meals"));

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 0);
  EXPECT_EQ(files_->TotalWrites(), 0);
}

TEST_F(BulkRenameServiceTest, DistinctValuesMatchIgnoringCaseAndStayDistinctByCase) {
  // The search text matches inside a value whatever its case, while results keep their own case,
  // sorted and without repeats. Beans stands on two records but is listed once, and Cash precedes
  // Checking although Checking comes first in the journal. An empty search or an unknown key such
  // as Tags gives an empty list, not an error.
  EXPECT_THAT(WaitFor(rename_.GetDistinctValuesAsync("Payees", "offee")),
              ElementsAre("Coffee", "coffee"));
  EXPECT_THAT(WaitFor(rename_.GetDistinctValuesAsync("Accounts", "assets:")),
              ElementsAre("Assets:Cash", "Assets:Checking", "Assets:Savings"));
  EXPECT_THAT(WaitFor(rename_.GetDistinctValuesAsync("Memos", "BEAN")), ElementsAre("beans"));
  EXPECT_THAT(WaitFor(rename_.GetDistinctValuesAsync("Payees", "")), IsEmpty());
  EXPECT_THAT(WaitFor(rename_.GetDistinctValuesAsync("Tags", "a")), IsEmpty());
}

TEST_F(BulkRenameServiceTest, AnEmptyOldValueListsNothingAndRenamesNothing) {
  EXPECT_THAT(WaitFor(rename_.GetRecordsForValueAsync("Payees", "")), IsEmpty());
  const Result<int> written = WaitFor(rename_.ExecuteAsync("Payees", "", "X"));
  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 0);
  EXPECT_EQ(files_->TotalWrites(), 0);
}

// A nullopt from ApplyWholeFieldReplace means either an unknown key or a value equal to the
// current one. Keys match by exact case, so payees isn't Payees. Accounts yields nothing here,
// since account renames go through ReplaceAccount, which works on postings.
TEST(BulkRenameFieldTest, WholeFieldReplaceByKey) {
  Record record;
  record.Payee = "Shop";
  record.SetMemo(QString("note"));

  EXPECT_EQ(BulkRenameService::ExtractField(record, "Payees"), "Shop");
  EXPECT_EQ(BulkRenameService::ExtractField(record, "Memos"), "note");
  EXPECT_EQ(BulkRenameService::ExtractField(record, "Accounts"), std::nullopt);
  EXPECT_EQ(BulkRenameService::ExtractField(record, "payees"), std::nullopt);
  EXPECT_EQ(BulkRenameService::ApplyWholeFieldReplace(record, "Payees", "Shop"), std::nullopt);
  EXPECT_EQ(BulkRenameService::ApplyWholeFieldReplace(record, "Payees", "Store")->Payee, "Store");
  EXPECT_EQ(BulkRenameService::ApplyWholeFieldReplace(record, "Memos", "note"), std::nullopt);
  EXPECT_EQ(BulkRenameService::ApplyWholeFieldReplace(record, "Memos", "other")->Memo(), "other");
  EXPECT_EQ(BulkRenameService::ApplyWholeFieldReplace(record, "Other", "x"), std::nullopt);
}

}  // namespace bulk_rename_service_test
}  // namespace quintavel
