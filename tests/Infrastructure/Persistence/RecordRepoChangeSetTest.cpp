/*
 * Runs RecordRepo's ApplyChangesAsync on a real journal file in a temporary folder and checks the
 * file and the published commit messages together. The fixture writes and loads main.journal
 * before each test. The tests take records from that loaded journal, because an update or a
 * deletion refers to a block by the place it was read from. A change set that succeeds gives one
 * commit message for all its parts; one that fails leaves the file's bytes alone and publishes
 * nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace record_repo_change_set_test {

using testing::WaitFor;

// Coffee starts at offset 0 and Grocer follows after a blank line. The failure tests compare the
// file with this text byte for byte.
constexpr char kJournal[] =
    "2024-03-01 Coffee\n"
    "    Assets:Checking    $-4.50\n"
    "    Expenses:Food\n"
    "\n"
    "2024-03-02 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food\n";

class RecordRepoChangeSetTest : public testing::TempDirTest {
 protected:
  // A constructor can't use ASSERT, which returns from the function, so a failed load is just
  // recorded and the test body still runs.
  RecordRepoChangeSetTest() {
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
    WriteFile(QStringLiteral("main.journal"), kJournal);
    EXPECT_TRUE(WaitFor(journal_->LoadAsync(Path(QStringLiteral("main.journal")))).IsOk());
  }

  // Gives a copy of the first record with that payee, its source location included. When none
  // matches, the result is a default record that stands for no block in the file.
  Record Stored(const QString& payee) const {
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) return record;
    }
    return {};
  }

  // The order of these members matters: the bus and the file system are handed to the members
  // below them. The subscription comes after the list its handler appends to, so it is destroyed
  // first.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  RecordRepo repo_{journal_, files_,
                   std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
                   bus_};
  QStringList commits_;
  Subscriber commits_subscription_;
};

TEST_F(RecordRepoChangeSetTest, RewritesRemovesAndAppendsAsOneCommit) {
  RecordRepo::ChangeSet changes;
  const Record coffee = Stored(QStringLiteral("Coffee"));
  changes.Updates.emplace_back(coffee, coffee.WithPayee(QStringLiteral("Cafe")));
  changes.Deletions.push_back(Stored(QStringLiteral("Grocer")));
  // A copy of Coffee still carries Coffee's location, so the source is cleared and a new id given
  // to make it a record that isn't in the file yet.
  Record added = coffee.WithPayee(QStringLiteral("Market")).WithSource(std::nullopt);
  added.Id = RecordId::NewV7();
  changes.Additions.push_back(added.WithDate(QDate(2024, 3, 3)));

  const Result<int> written = WaitFor(repo_.ApplyChangesAsync(changes, QStringLiteral("Import 3")));

  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  // The count covers all three lists: one update, one deletion and one addition.
  EXPECT_EQ(written.Value(), 3);
  const QString text = QString::fromUtf8(ReadFile(QStringLiteral("main.journal")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("2024-03-01 Cafe\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Grocer")));
  EXPECT_TRUE(text.contains(QStringLiteral("2024-03-03 Market")));
  EXPECT_EQ(commits_, QStringList{QStringLiteral("Import 3")});
}

// A step run first in the write turn that writes part of its share and then fails takes the
// whole operation back: the records are not written and the step's own write is undone.
TEST_F(RecordRepoChangeSetTest, AStepThatFailsAfterWritingLeavesTheFileAsItWas) {
  // AccountRepo shares ownership of its record repository, and the fixture's repo_ is a plain
  // member, so the test builds its own over the same journal and bus.
  auto records = std::make_shared<RecordRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus_);
  auto accounts = std::make_shared<AccountRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      records, bus_);
  // The step hands on the turn it was given, so declaring the account is part of the write that is
  // already under way.
  RecordRepo::InTurnStep step =
      [accounts](const JournalRepo::WriteTurn& turn) -> QCoro::Task<Result<Unit>> {
    std::vector<AccountPath> paths{AccountPath(QStringLiteral("Assets:Savings"))};
    QCoro::Task<Result<Unit>> declaring = accounts->EnsureAccountsDeclaredAsync(turn, paths);
    const Result<Unit> declared = co_await std::move(declaring);
    // The declaration has to succeed first; otherwise there would be no write to take back and the
    // test would prove nothing.
    EXPECT_TRUE(declared.IsOk());
    co_return Error{ErrorCode::Exception, QStringLiteral("the step failed")};
  };
  RecordRepo::ChangeSet changes;
  const Record coffee = Stored(QStringLiteral("Coffee"));
  changes.Updates.emplace_back(coffee, coffee.WithPayee(QStringLiteral("Cafe")));

  const Result<int> written =
      WaitFor(records->ApplyChangesAsync(changes, QStringLiteral("Import"), step));

  ASSERT_FALSE(written.IsOk());
  EXPECT_TRUE(written.Error().Message.contains(QStringLiteral("the step failed")))
      << written.Error().Message.toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("main.journal")), QByteArray(kJournal));
  EXPECT_TRUE(commits_.isEmpty());
  // The file's bytes don't show what is in memory, so the loaded accounts are checked too.
  for (const Account& account : *journal_->Accounts()) {
    EXPECT_NE(account.Path.ToString(), QStringLiteral("Assets:Savings"));
  }
}

TEST_F(RecordRepoChangeSetTest, RefusalsBeforeWritingChangeNothing) {
  const Record coffee = Stored(QStringLiteral("Coffee"));
  // The same block twice, and a block no longer where it was read: nothing is written either way.
  RecordRepo::ChangeSet twice;
  // One block is both rewritten and deleted in the same change set, which has no single right
  // outcome.
  twice.Updates.emplace_back(coffee, coffee.WithPayee(QStringLiteral("Cafe")));
  twice.Deletions.push_back(coffee);
  const Result<int> refused = WaitFor(repo_.ApplyChangesAsync(twice, QStringLiteral("x")));
  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("main.journal")), QByteArray(kJournal));

  // The added line is 19 characters long, so Coffee's block now starts at 19, while the record in
  // hand still says 0. The journal isn't reloaded in between.
  WriteFile(QStringLiteral("main.journal"), QByteArray("; edited elsewhere\n") + kJournal);
  RecordRepo::ChangeSet stale;
  stale.Updates.emplace_back(coffee, coffee.WithPayee(QStringLiteral("Cafe")));
  const Result<int> changed = WaitFor(repo_.ApplyChangesAsync(stale, QStringLiteral("x")));
  ASSERT_FALSE(changed.IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("main.journal")),
            QByteArray("; edited elsewhere\n") + kJournal);
  EXPECT_TRUE(commits_.isEmpty());
}

}  // namespace record_repo_change_set_test
}  // namespace quintavel
