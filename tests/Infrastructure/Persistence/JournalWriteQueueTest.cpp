// Every writer of a journal goes through its write queue: writes issued together run one at a
// time in the order they were issued, each on the files the previous one left, and what lands is
// what a person issuing them one by one would get. hledger checks the result.
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/PostingRewriter.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/FakeClock.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_write_queue_test {

using testing::DrainEvents;
using testing::WaitFor;
using testing::WaitUntil;

// Drives the record, account, bulk and budget writers over one shared JournalRepo in a temporary
// folder, and checks the order in which their writes land. The fixture builds them all on the same
// repo, bus and file system, and its bus handlers pause briefly so that writes overlap. A test
// first loads a seeded journal, then starts coroutines, which run at once up to their first
// suspension and so join the queue in the order they are created. WaitFor then runs the event loop
// until a task is done. Later tests take turns directly through BeginWriteAsync, or watch each
// file write through a hook.
Money Usd(const QString& amount) { return Money(Decimal::Parse(amount), Commodity("$")); }

// The second posting carries no amount, so it is left to balance the first: "5.00" gives
// Expenses:Food $5.00 and a bare Assets:Bank line. Each call makes a new id, so two records with
// equal fields still differ.
Record NewRecord(QDate date, QString payee, const QString& amount,
                 QString account = QStringLiteral("Expenses:Food")) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = std::move(payee);
  return record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(account), .Amount = Usd(amount)},
      Posting{.Account = AccountPath(QStringLiteral("Assets:Bank"))},
  });
}

// Written as accounts.journal, which the seeded main.journal includes. One test also compares the
// file with this text to show that a refused write left it alone.
constexpr char kDeclarations[] =
    "account Assets:Bank\n"
    "account Expenses:Food\n"
    "account Budget:Food\n"
    "account Income:Ready to Assign\n";

// Must stay at 9 or below. The seed pastes k + 1 as the last digit of a day ("2024-03-0%1"),
// payees such as "Seed 1" and "Seed 10" would clash once k reached 10, and the budget months run
// from 4 + k, which reaches December at k = 8.
constexpr int kRounds = 4;

// Per round k: "Seed k" (edited), "Seed 1k" (deleted), "Seed 2k" (payee renamed in bulk) and
// "Trip k" on its own travel account (renamed).
QByteArray SeedJournal() {
  QByteArray text = "include accounts.journal\n\n";
  // Rounds go up in date, 2024-03-01 to 2024-03-04, so the file starts out sorted and an edit that
  // keeps its date gives no reason to sort it.
  for (int k = 0; k < kRounds; ++k) {
    for (const QString& payee :
         {QStringLiteral("Seed %1").arg(k), QStringLiteral("Seed 1%1").arg(k),
          QStringLiteral("Seed 2%1").arg(k)}) {
      text += QStringLiteral("2024-03-0%1 %2\n    Expenses:Food  $%3.00\n    Assets:Bank\n\n")
                  .arg(k + 1)
                  .arg(payee)
                  .arg(k + 1)
                  .toUtf8();
    }
    text += QStringLiteral("2024-03-0%1 Trip %2\n    Expenses:Travel%2  $5.00\n    Assets:Bank\n\n")
                .arg(k + 1)
                .arg(k)
                .toUtf8();
  }
  return text;
}

class JournalWriteQueueTest : public testing::TempDirTest {
 protected:
  JournalWriteQueueTest() {
    // The commit waits on the event loop, as a real commit does, so each write still holds its
    // turn while the writes issued after it are already waiting.
    subscription_ =
        bus_->Subscribe<JournalChangedEvent>([this](JournalChangedEvent changed) -> QCoro::Task<> {
          // Noted before the pause, so the list follows the order in which the changes were
          // announced, not the order in which the handlers finish.
          commits_.append(changed.CommitMessage);
          co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        });
    // So does every re-read of the journal in the middle of a write.
    loaded_ = bus_->Subscribe<JournalLoadedEvent>([](JournalLoadedEvent) -> QCoro::Task<> {
      co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    });
  }

  // The included file is written first, since loading main.journal reads it too. A failed load
  // ends only this helper: ASSERT_TRUE returns from the function it stands in, not from the test
  // that called it.
  void Load(const QByteArray& main) {
    WriteFile("accounts.journal", kDeclarations);
    WriteFile("main.journal", main);
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
  }

  // Returns a copy of the first match, which is enough because seeded payees are unique. The copy
  // keeps the state it was read in, and the tests pass it on as the "old" record. With no match
  // the test is marked failed and an empty record comes back, as a fatal assertion can't be used
  // in a function that returns a value.
  Record Stored(const QString& payee) const {
    for (const Record& record : *journal_->Records()) {
      if (record.Payee == payee) return record;
    }
    ADD_FAILURE() << "no record paid to " << payee.toStdString();
    return {};
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  // Shared by the writers below, so a hook set here sees the file writes of whichever one is under
  // test.
  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  // The queue belongs to this object. The writers wait for each other only because they are all
  // given this same instance; a second JournalRepo would have turns of its own. Members are built
  // in the order declared, so it must stay above those that take it.
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(formatter_);
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  std::shared_ptr<AccountRepo> accounts_ =
      std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_);
  std::shared_ptr<BulkWriteService> bulk_ =
      std::make_shared<BulkWriteService>(journal_, files_, serializer_, bus_);
  BulkRenameService bulk_rename_{journal_, bulk_};
  std::shared_ptr<PriceRepo> prices_ =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  BudgetRepo budget_{journal_,   accounts_,   records_,
                     files_,     serializer_, bus_,
                     formatter_, prices_,     std::make_shared<testing::FakeClock>()};
  Subscriber subscription_;
  Subscriber loaded_;
  // Commit messages in the order announced, filled by the handler set up in the constructor.
  QStringList commits_;
};

// Adds, edits, deletes, account renames, bulk payee renames and budget assignments issued all at
// once from several coroutines, each with the records it read before any of them ran.
TEST_F(JournalWriteQueueTest, OverlappingWritersLandOnceEachInTheOrderIssued) {
  Load(SeedJournal());

  std::vector<QCoro::Task<bool>> writes;
  QStringList issued;
  for (int k = 0; k < kRounds; ++k) {
    const QString n = QString::number(k);
    // Every record is looked up now, before any write of the batch has run.
    Record edited = Stored(QStringLiteral("Seed ") + n);
    // Copied before the postings are replaced, because UpdateAsync takes both the new record and
    // the one it replaces.
    Record old = edited;
    edited = edited.WithPostings(std::vector<Posting>{
        Posting{.Account = AccountPath(QStringLiteral("Expenses:Food")),
                .Amount = Usd(QStringLiteral("10%1.00").arg(k))},
        Posting{.Account = AccountPath(QStringLiteral("Assets:Bank"))},
    });
    const RecordId doomed = Stored(QStringLiteral("Seed 1") + n).Id;

    // The lambdas in this loop capture nothing and take what they need as parameters. The closure
    // is a temporary that is gone after this statement while its coroutine is still suspended, so
    // a capture would dangle; parameters are kept in the coroutine's own frame.
    writes.push_back([](RecordRepo& records, Record record) -> QCoro::Task<bool> {
      co_return (co_await records.AddAsync(std::move(record))).IsOk();
    }(*records_, NewRecord(QDate(2024, 2, 1 + k), QStringLiteral("Added ") + n,
                           QStringLiteral("%1.00").arg(k + 1))));
    issued << QStringLiteral("Add record: Added ") + n;

    writes.push_back(
        [](RecordRepo& records, Record record, Record old, QString message) -> QCoro::Task<bool> {
          co_return (co_await records.UpdateAsync(std::move(record), std::move(old), true, message))
              .IsOk();
        }(*records_, edited, old, QStringLiteral("Edit ") + n));
    issued << QStringLiteral("Edit ") + n;

    writes.push_back([](RecordRepo& records, RecordId id) -> QCoro::Task<bool> {
      co_return (co_await records.DeleteAsync(id)).IsOk();
    }(*records_, doomed));
    issued << QStringLiteral("Delete record");

    // Each round renames its own account, for example Expenses:Travel2 to Expenses:Trips2, so no
    // rename depends on another having run.
    writes.push_back([](AccountRepo& accounts, int k) -> QCoro::Task<bool> {
      co_return (co_await accounts.RenameAccountAsync(
                     AccountPath(QStringLiteral("Expenses:Travel%1").arg(k)),
                     AccountPath(QStringLiteral("Expenses:Trips%1").arg(k)),
                     QStringLiteral("Rename trips %1").arg(k)))
          .IsOk();
    }(*accounts_, k));
    issued << QStringLiteral("Rename trips ") + n;

    writes.push_back([](BulkRenameService& rename, QString n) -> QCoro::Task<bool> {
      co_return (co_await rename.ExecuteAsync(QString::fromUtf16(BulkRenameService::kPayees),
                                              QStringLiteral("Seed 2") + n,
                                              QStringLiteral("Renamed ") + n))
          .IsOk();
    }(bulk_rename_, n));
    // Both %1 markers are filled by the one arg call: k = 0 gives Seed 20 and Renamed 0.
    issued << QStringLiteral("Rename payee: \"Seed 2%1\" \u2192 \"Renamed %1\"").arg(k);

    writes.push_back([](BudgetRepo& budget, int k) -> QCoro::Task<bool> {
      // A different month each round, April to July 2024, so that every assignment leaves a record
      // of its own to count.
      const YearMonth month{2024, 4 + k};
      const Result<Unit> set =
          co_await budget.SetAllocationAsync(month, AccountPath(QStringLiteral("Expenses:Food")),
                                             Usd(QStringLiteral("%1.00").arg(50 + k)));
      co_return set.IsOk();
    }(budget_, k));
    issued << QStringLiteral("Set budget");
  }
  ASSERT_TRUE(journal_->IsWriting()) << "the first write holds the turn while the rest queue";

  // The tasks are already under way; this only collects their results. Waiting on the first also
  // lets the queued ones move forward.
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_TRUE(WaitFor(std::move(writes[i]))) << issued[static_cast<qsizetype>(i)].toStdString();
  }
  EXPECT_FALSE(journal_->IsWriting());

  // Six writes a round over four rounds make 24 messages. The sizes must match before the loop
  // below indexes both lists together.
  ASSERT_EQ(commits_.size(), issued.size()) << commits_.join(u'\n').toStdString();
  for (qsizetype i = 0; i < issued.size(); ++i) {
    // Only the start is compared, so a message may carry more text after the expected words.
    EXPECT_TRUE(commits_[i].startsWith(issued[i]))
        << i << ": " << commits_[i].toStdString() << " for " << issued[i].toStdString();
  }

  // A fresh load of the files holds exactly the expected records.
  auto reader = std::make_shared<JournalRepo>(files_, std::make_shared<LocalBus>());
  // This reader has its own bus and has seen none of the writes, so it shows what is in the files
  // rather than what journal_ holds in memory.
  ASSERT_TRUE(WaitFor(reader->LoadAsync(Path("main.journal"))).IsOk());
  std::map<QString, QStringList> found;
  for (const Record& record : *reader->Records()) {
    QStringList postings;
    for (const Posting& posting : *record.Postings) {
      // An inferred amount is left out, so the balancing posting shows as a bare account:
      // "Expenses:Food 1.00,Assets:Bank".
      const bool written = posting.Amount && !posting.IsInferred();
      postings << posting.Account.ToString() + (written
                                                    ? u' ' + posting.Amount->Amount.ToFixed(
                                                                 2, MidpointRounding::AwayFromZero)
                                                    : QString());
    }
    // A list for each payee, so a record that landed twice shows as two entries and fails the
    // comparison instead of overwriting itself.
    found[record.Payee] << postings.join(u',');
  }
  std::map<QString, QStringList> expected;
  for (int k = 0; k < kRounds; ++k) {
    const QString n = QString::number(k);
    expected[QStringLiteral("Added ") + n]
        << QStringLiteral("Expenses:Food %1.00,Assets:Bank").arg(k + 1);
    expected[QStringLiteral("Seed ") + n]
        << QStringLiteral("Expenses:Food 10%1.00,Assets:Bank").arg(k);
    // The bulk rename changes the payee alone, so Seed 20 becomes Renamed 0 and keeps its $1.00.
    expected[QStringLiteral("Renamed ") + n]
        << QStringLiteral("Expenses:Food %1.00,Assets:Bank").arg(k + 1);
    expected[QStringLiteral("Trip ") + n]
        << QStringLiteral("Expenses:Trips%1 5.00,Assets:Bank").arg(k);
  }
  // Budget assignments are records too; they are checked by count below.
  std::map<QString, QStringList> plain;
  int assignments = 0;
  for (auto& [payee, list] : found) {
    if (expected.contains(payee)) {
      plain[payee] = list;
    } else {
      // Any payee not expected is counted here, so a "Seed 1k" that was not deleted or a "Seed 2k"
      // that was not renamed would push the count past kRounds.
      assignments += static_cast<int>(list.size());
    }
  }
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(assignments, kRounds);

  QProcess hledger;
  hledger.start("hledger", {"-f", Path("main.journal"), "check"});
  // No time limit. If hledger can't be started this returns false, so the test fails rather than
  // skips.
  ASSERT_TRUE(hledger.waitForFinished(-1));
  EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
}

TEST_F(JournalWriteQueueTest, TurnsAreGrantedInArrivalOrderAndACancelledWaiterIsSkipped) {
  Load(SeedJournal());
  JournalRepo::WriteTurn first = WaitFor(journal_->BeginWriteAsync());

  QStringList order;
  auto take = [](JournalRepo& journal, QStringList& order, QString name,
                 CancellationToken cancel) -> QCoro::Task<bool> {
    try {
      // The turn is held until the end of this block. Nothing calls Release, so the next waiter
      // depends on the turn being given back when it goes out of scope.
      JournalRepo::WriteTurn turn = co_await journal.BeginWriteAsync(std::move(cancel));
      order << name;
      co_return true;
    } catch (const OperationCancelled&) {
      co_return false;
    }
  };
  CancellationTokenSource cancelled;
  QCoro::Task<bool> second = take(*journal_, order, "second", {});
  QCoro::Task<bool> gone = take(*journal_, order, "gone", cancelled.Token());
  QCoro::Task<bool> third = take(*journal_, order, "third", {});
  // Cancelled while the first turn is still held, so "gone" is certainly waiting. Its task must
  // end with false right away, without first being granted a turn.
  cancelled.Cancel();
  EXPECT_FALSE(WaitFor(std::move(gone)));
  EXPECT_TRUE(order.isEmpty()) << "nobody writes while the first turn is held";

  // Released by hand because first lives to the end of the test, and the two waits below need the
  // turn.
  first.Release();
  EXPECT_TRUE(WaitFor(std::move(second)));
  EXPECT_TRUE(WaitFor(std::move(third)));
  EXPECT_EQ(order, (QStringList{"second", "third"}));
  EXPECT_FALSE(journal_->IsWriting());
}

// A change of the folder made outside the journal's writers (a move through its history), run as
// work in a write turn.
QCoro::Task<Result<QStringList>> GatedMove(std::shared_ptr<bool> started,
                                           TaskCompletionSource<> gate) {
  *started = true;
  // Keeps the work running until the test opens the gate, which leaves time to check that no
  // writer gets in.
  co_await gate.Task();
  co_return QStringList{QStringLiteral("main.journal")};
}

// The flag is set only once the turn is granted, so the test can tell waiting from writing without
// finishing the task.
QCoro::Task<bool> TakeTurn(JournalRepo& journal, std::shared_ptr<bool> granted) {
  JournalRepo::WriteTurn turn = co_await journal.BeginWriteAsync();
  *granted = true;
  co_return true;
}

// The work waits for the turn held before it, holds its own while it runs (no writer gets in
// between) and gives it back when it ends.
TEST_F(JournalWriteQueueTest, WorkRunInATurnWaitsForTheTurnBeforeAndHoldsItsOwnUntilItEnds) {
  Load(SeedJournal());
  JournalRepo::WriteTurn first = WaitFor(journal_->BeginWriteAsync());
  auto started = std::make_shared<bool>(false);
  TaskCompletionSource<> gate;
  // The lambda is not a coroutine itself: it hands copies to GatedMove, whose frame keeps them.
  // The test later completes its own gate while the work awaits a copy, so the copies must share
  // one state.
  QCoro::Task<Result<QStringList>> run =
      journal_->RunInWriteTurnAsync([started, gate] { return GatedMove(started, gate); });
  // Gives the work every chance to start too early; without this, a false flag might only mean
  // that the event loop had not run yet.
  DrainEvents();
  EXPECT_FALSE(*started) << "the work started while another turn was held";

  first.Release();
  ASSERT_TRUE(WaitUntil([&] { return *started; }));
  EXPECT_TRUE(journal_->IsWriting());
  auto granted = std::make_shared<bool>(false);
  QCoro::Task<bool> next = TakeTurn(*journal_, granted);
  DrainEvents();
  EXPECT_FALSE(*granted) << "a writer got in while the work ran";

  gate.SetResult();
  Result<QStringList> moved = WaitFor(std::move(run));
  ASSERT_TRUE(moved.IsOk());
  EXPECT_EQ(moved.Value(), (QStringList{"main.journal"}));
  EXPECT_TRUE(WaitFor(std::move(next)));
  EXPECT_TRUE(*granted);
  EXPECT_FALSE(journal_->IsWriting());
}

// A record edited in place is one file put in place of the old one, whole or not at all: it
// needs no undo log. An edit that also sorts the file, or moves the record to another file,
// writes twice and keeps its log, so a failure or a crash part-way undoes both writes.
TEST_F(JournalWriteQueueTest, AnEditInPlaceWritesNoUndoLogWhileEditsThatWriteTwiceKeepIt) {
  Load(SeedJournal());
  const QString log = JournalIntent::LogPathFor(Path(QString()));
  QStringList writes;
  // Runs before each write, so " logged" means the undo log was already on disk when that write
  // began. The hook refers to the local list and path, which must outlive the writes made through
  // files_.
  files_->BeforeEachWrite([&](const QString& path) {
    writes << QFileInfo(path).fileName() +
                  (QFileInfo::exists(log) ? QStringLiteral(" logged") : QString());
  });

  // Only the payee changes. The date stays 2024-03-01, so the record keeps its place and one write
  // is enough.
  const Record seed = Stored(QStringLiteral("Seed 0"));
  Result<Record> edited =
      WaitFor(records_->UpdateAsync(seed.WithPayee(QStringLiteral("Edited")), seed));
  ASSERT_TRUE(edited.IsOk()) << edited.Error().Message.toStdString();
  EXPECT_EQ(writes, (QStringList{"main.journal"}));
  EXPECT_TRUE(ReadFile("main.journal").contains("2024-03-01 Edited\n"));
  EXPECT_EQ(Stored(QStringLiteral("Edited")).Date, seed.Date);

  writes.clear();
  // Seed 11 moves from 2024-03-02 to 2024-03-09, past the last seeded record, so the file has to
  // be sorted as well.
  const Record later = Stored(QStringLiteral("Seed 11"));
  edited = WaitFor(records_->UpdateAsync(later.WithDate(QDate(2024, 3, 9)), later));
  ASSERT_TRUE(edited.IsOk()) << edited.Error().Message.toStdString();
  EXPECT_EQ(writes, (QStringList{"main.journal logged", "main.journal logged"}));
  const QByteArray sorted = ReadFile("main.journal");
  // Trip 3 is the last seeded record, so coming after it means the sort took place. If the edited
  // record were missing, its index would be -1 and the check would fail.
  EXPECT_GT(sorted.indexOf("2024-03-09 Seed 11\n"), sorted.indexOf("2024-03-04 Trip 3\n"));

  writes.clear();
  const Record moved = Stored(QStringLiteral("Seed 12"));
  edited = WaitFor(records_->UpdateAsync(moved.WithDate(QDate(2023, 5, 1)), moved));
  ASSERT_TRUE(edited.IsOk()) << edited.Error().Message.toStdString();
  // Keeps the loop below from passing on an empty list. File names are not compared here, only
  // that the log was there before each write.
  ASSERT_GE(writes.size(), 2);
  for (const QString& write : writes) EXPECT_TRUE(write.endsWith(" logged")) << write.toStdString();
  EXPECT_EQ(Stored(QStringLiteral("Seed 12")).Date, QDate(2023, 5, 1));

  // A finished edit must also remove its log.
  EXPECT_FALSE(QFileInfo::exists(log));
  QProcess hledger;
  hledger.start("hledger", {"-f", Path("main.journal"), "check"});
  ASSERT_TRUE(hledger.waitForFinished(-1));
  EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
}

#ifndef NDEBUG
TEST_F(JournalWriteQueueTest, AnOperationAnnouncedAsOneWholeFileWriteFailsLoudlyWhenItWritesAgain) {
  Load(SeedJournal());
  const std::shared_ptr<IFileSystem> guarded = journal_->Guard(files_);
  // A turn is held throughout, so what sets the two writes apart is the announcement below: it
  // covers a single write, and the second is refused even though it goes to another file.
  JournalRepo::WriteTurn turn = WaitFor(journal_->BeginWriteAsync());
  journal_->ExpectOneWholeFileWrite();
  EXPECT_TRUE(WaitFor(guarded->WriteAllTextAsync(Path("main.journal"), "; one\n")).IsOk());
  EXPECT_THROW(WaitFor(guarded->WriteAllTextAsync(Path("accounts.journal"), "; two\n")),
               std::logic_error);
  EXPECT_EQ(ReadFile("accounts.journal"), kDeclarations);
}

TEST_F(JournalWriteQueueTest, AWriteOutsideTheQueueFailsLoudlyInADebugBuild) {
  Load(SeedJournal());
  PostingRewriter rewriter(journal_, files_, serializer_);
  // Called with no turn taken. Expenses:Food appears in every seeded round, so the rename has text
  // to change, and the comparison below would show it if a write got through.
  EXPECT_THROW(WaitFor(rewriter.RenameAccountInRecordsAsync(
                   AccountPath(QStringLiteral("Expenses:Food")),
                   AccountPath(QStringLiteral("Expenses:Groceries")))),
               std::logic_error);
  // Nothing was written.
  EXPECT_EQ(ReadFile("main.journal"), SeedJournal());
}
#endif

}  // namespace journal_write_queue_test
}  // namespace quintavel
