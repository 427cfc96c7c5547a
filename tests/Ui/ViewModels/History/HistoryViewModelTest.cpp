/*
 * Drives a HistoryViewModel and checks its list, diff, scrolling and moves through history. The
 * first group runs it on a fake screen, whose git object holds the commits, records the calls made
 * to it and can hold a call at a gate; the last two tests use a real repository and journal on
 * disk. WaitFor runs a task to its end, while DrainEvents lets started work go as far as it can,
 * so a test can look at the state halfway. Rows are listed newest first, so At(0) is the latest
 * commit.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Common/Bus/Events.h"
#include "Domain/Entities/RecordList.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/HistoryScreen.h"

namespace quintavel::testing {
namespace {

using Calls = std::vector<std::pair<int, int>>;

QStringList Messages(HistoryViewModel& vm) {
  QStringList messages;
  for (CommitRowViewModel* row : vm.Commits().Typed()) messages << row->Message();
  return messages;
}

// A page shows 100 rows but asks for 101, and the extra one only tells that more exist. With
// exactly 100 commits no extra row comes back, so a further LoadMoreAsync makes no call. With 101
// the second call starts at 100, not 101, because the extra row was not shown.
TEST(HistoryViewModelTest, PagesOfAHundredAskForOneMoreToKnowWhetherMoreExist) {
  struct Step {
    int rows;
    bool can_load_more;
  };
  struct Case {
    int commits;
    std::vector<Step> steps;  // after the first page, then after each further page
    // Each pair is the number of commits to skip and the number asked for.
    Calls calls;
  };
  const Case cases[] = {
      {100, {{100, false}, {100, false}}, {{0, 101}}},
      {101, {{100, true}, {101, false}, {101, false}}, {{0, 101}, {100, 101}}},
      {250, {{100, true}, {200, true}, {250, false}}, {{0, 101}, {100, 101}, {200, 101}}},
  };
  for (const Case& c : cases) {
    FakeHistoryScreen screen;
    screen.git->commit_count = c.commits;
    HistoryViewModel& vm = *screen.vm;
    QSignalSpy more(&vm, &HistoryViewModel::canLoadMoreChanged);
    WaitFor(vm.LoadAsync());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Step 0 checks the first load, and later steps load one more page each, or nothing once the
      // end is reached.
      if (i > 0) WaitFor(vm.LoadMoreAsync());
      EXPECT_EQ(vm.Commits().rowCount(), c.steps[i].rows) << c.commits << " step " << i;
      EXPECT_EQ(vm.CanLoadMore(), c.steps[i].can_load_more) << c.commits << " step " << i;
    }
    EXPECT_EQ(screen.git->history_calls, c.calls) << c.commits;
    EXPECT_EQ(vm.Commits().At(0)->Message(), QStringLiteral("c%1").arg(c.commits));
    EXPECT_EQ(vm.Commits().Typed().back()->Message(), "c1") << c.commits;
    EXPECT_FALSE(vm.IsLoading());
    EXPECT_GE(more.count(), 1);
  }
}

// A page is asked for when the position goes from below 90 to above it. Here 95 asks, 97 does not
// since the position is already above, 80 goes back below and 92 asks again, which with the first
// load makes three calls. Writing 97 also leaves the stored position at 95.
TEST(HistoryViewModelTest, OnlyCrossingNinetyPercentAsksForAPage) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 300;
  screen.git->fail_later_pages = true;
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  ASSERT_TRUE(vm.CanLoadMore());

  const double written[] = {50, 95, 97, 80, 92};
  const double stored[] = {50, 95, 95, 80, 92};
  for (std::size_t i = 0; i < std::size(written); ++i) {
    vm.SetScrollPercent(written[i]);
    // Each request has to fail before the next position is written, so that the second crossing
    // meets no page still under way.
    DrainEvents();
    EXPECT_EQ(vm.ScrollPercent(), stored[i]) << written[i];
  }
  EXPECT_EQ(screen.git->history_calls, (Calls{{0, 101}, {100, 101}, {100, 101}}));
  EXPECT_TRUE(vm.ErrorMessage().isEmpty()) << "a failed page is silent";
  EXPECT_EQ(vm.Commits().rowCount(), 100);

  // A page that arrives puts the position back to 0, so the next crossing asks again.
  screen.git->fail_later_pages = false;
  // The position still stands at 92, so it must drop below 90 first for 99 to count as a crossing.
  vm.SetScrollPercent(50);
  vm.SetScrollPercent(99);
  ASSERT_TRUE(WaitUntil([&] { return vm.Commits().rowCount() == 200; }));
  EXPECT_EQ(vm.ScrollPercent(), 0);
}

TEST(HistoryViewModelTest, AFullLoadStartsAgainWithoutSelectionOrDiff) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 150;
  // Changes are kept by commit hash, and ShaOf takes the row index, so this diff belongs to the
  // row selected below. One changed line gives three diff lines: header, removal and addition.
  screen.git->changes[FakeGitService::ShaOf(2)] = {
      CommitFileChange{"main.journal", QStringLiteral("a"), QStringLiteral("b")}};
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  WaitFor(vm.LoadMoreAsync());
  vm.SetSelectedCommit(vm.Commits().At(2));
  ASSERT_TRUE(WaitUntil([&] { return vm.DiffLineCount() == 3; }));

  screen.git->commit_count = 151;
  // A full load goes back to the first page: of the 150 rows shown before, 100 remain, although
  // nothing was removed from the history.
  WaitFor(vm.LoadAsync());
  EXPECT_EQ(vm.Commits().rowCount(), 100);
  EXPECT_TRUE(vm.CanLoadMore());
  EXPECT_EQ(vm.SelectedCommit(), nullptr);
  EXPECT_EQ(vm.DiffLineCount(), 0);
  EXPECT_EQ(vm.Commits().At(0)->Message(), "c151");
}

// The page is held at the gate while a full load runs past it, and is let go only afterwards. Its
// rows were counted from the old list, so appending them would push the count over 100 and mix two
// states of the history.
TEST(HistoryViewModelTest, APageAskedForBeforeAFullLoadIsNotAppendedAfterIt) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 150;
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  screen.git->page_gate.emplace();
  QCoro::Task<> page = vm.LoadMoreAsync();
  DrainEvents();
  screen.git->commit_count = 151;
  // The copy is taken before the reset, since it is what later releases the waiting page. With the
  // gate emptied, the full load does not stop there as well.
  TaskCompletionSource<> gate = *screen.git->page_gate;
  screen.git->page_gate.reset();
  WaitFor(vm.LoadAsync());
  gate.SetResult();
  WaitFor(std::move(page));
  EXPECT_EQ(vm.Commits().rowCount(), 100);
  EXPECT_EQ(vm.Commits().At(0)->Message(), "c151");
  EXPECT_TRUE(vm.CanLoadMore());
}

// Three events reach a filled list. A failed journal load asks for no history, a closed repository
// makes LoadAsync clear the flag but keep the rows, and a successful journal load reads the list
// again without LoadAsync being called. The call count staying at 1 shows that the first two never
// got to the history.
TEST(HistoryViewModelTest, WithoutARepositoryOrAfterAFailedJournalLoadTheListStays) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 3;
  HistoryViewModel& vm = *screen.vm;
  EXPECT_FALSE(vm.IsRepositoryInitialized());
  WaitFor(vm.LoadAsync());
  EXPECT_TRUE(vm.IsRepositoryInitialized());

  WaitFor(screen.bus->PublishCore(
      JournalLoadedEvent(Error{ErrorCode::JournalRepo::Load, QStringLiteral("broken")})));
  EXPECT_EQ(screen.git->history_calls.size(), 1u);

  screen.git->open = false;
  WaitFor(vm.LoadAsync());
  EXPECT_FALSE(vm.IsRepositoryInitialized());
  EXPECT_EQ(Messages(vm), (QStringList{"c3", "c2", "c1"}));
  EXPECT_EQ(screen.git->history_calls.size(), 1u);

  screen.git->open = true;
  screen.git->commit_count = 4;
  WaitFor(screen.bus->PublishCore(JournalLoadedEvent()));
  EXPECT_EQ(Messages(vm), (QStringList{"c4", "c3", "c2", "c1"}));
}

// The first undo is held at the gate, and three more presses return true at once without a call of
// their own. After the release they run as a single undo of 3 steps, and the first task ends only
// when that is done too.
TEST(HistoryViewModelTest, UndoPressesDuringARunningUndoBecomeOneUndoOfTheirCount) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 5;
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  // Set after the first load, so that only the undo is held.
  screen.git->gate.emplace();

  QCoro::Task<bool> first = vm.TryUndoAsync();
  DrainEvents();
  EXPECT_EQ(screen.git->calls, QStringList{"undo 1"});
  EXPECT_TRUE(vm.IsLoading());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(WaitFor(vm.TryUndoAsync()));
  EXPECT_EQ(screen.git->calls, QStringList{"undo 1"}) << "joined the running undo";

  TaskCompletionSource<> gate = *screen.git->gate;
  screen.git->gate.reset();
  gate.SetResult();
  EXPECT_TRUE(WaitFor(std::move(first)));
  EXPECT_EQ(screen.git->calls, (QStringList{"undo 1", "undo 3"}));
  EXPECT_FALSE(vm.IsLoading());
}

// The redo is asked for before the undo, yet the undo runs first once the restore has finished.
// Neither may reach git while the restore is held.
TEST(HistoryViewModelTest, StepsWaitingForARestoreRunUndosFirst) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 5;
  screen.git->can_redo = true;
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  screen.git->gate.emplace();

  QCoro::Task<> restore = vm.RestoreToCommitAsync(vm.Commits().At(3));
  DrainEvents();
  QCoro::Task<> redo = vm.RedoAsync();
  QCoro::Task<> undo = vm.UndoAsync();
  DrainEvents();
  EXPECT_EQ(screen.git->calls, QStringList{"restore " + FakeGitService::ShaOf(3)});

  TaskCompletionSource<> gate = *screen.git->gate;
  screen.git->gate.reset();
  gate.SetResult();
  WaitFor(std::move(restore));
  WaitFor(std::move(redo));
  WaitFor(std::move(undo));
  EXPECT_EQ(screen.git->calls,
            (QStringList{"restore " + FakeGitService::ShaOf(3), "undo 1", "redo 1"}));
}

// A move takes the same write turn as saving the journal, so the undo makes no git call until the
// turn is released. It must also give the turn back at its end, or later writes would wait on it.
TEST(HistoryViewModelTest, AMoveWaitsForAJournalWriteToFinish) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 5;
  JournalRepo::WriteTurn saving = WaitFor(screen.journal->BeginWriteAsync());
  QCoro::Task<> undo = screen.vm->UndoAsync();
  DrainEvents();
  EXPECT_TRUE(screen.git->calls.isEmpty());
  saving.Release();
  WaitFor(std::move(undo));
  EXPECT_EQ(screen.git->calls, QStringList{"undo 1"});
  EXPECT_FALSE(screen.journal->IsWriting()) << "the move gave its turn back";
}

// A refused press returns false and must leave no step behind. If it were counted, the undo that
// is possible later would take more than one step.
TEST(HistoryViewModelTest, TheKeysCountNothingWhenThereIsNothingToUndoOrRedo) {
  FakeHistoryScreen screen;
  screen.git->can_undo = false;
  screen.git->can_redo = false;
  EXPECT_FALSE(WaitFor(screen.vm->TryUndoAsync()));
  EXPECT_FALSE(WaitFor(screen.vm->TryRedoAsync()));
  EXPECT_TRUE(screen.git->calls.isEmpty());

  // The next undo is one step, not three.
  screen.git->can_undo = true;
  EXPECT_TRUE(WaitFor(screen.vm->TryUndoAsync()));
  EXPECT_EQ(screen.git->calls, QStringList{"undo 1"});
}

// The error's own text is shown, and the next move empties it again, even though that move is a
// redo and not the undo that failed.
TEST(HistoryViewModelTest, AFailedMoveShowsItsMessageUntilTheNextOne) {
  FakeHistoryScreen screen;
  screen.git->move_error = Error{ErrorCode::GitService::Undo, QStringLiteral("No commits to undo")};
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.UndoAsync());
  EXPECT_EQ(vm.ErrorMessage(), "No commits to undo");
  screen.git->move_error.reset();
  WaitFor(vm.RedoAsync());
  EXPECT_EQ(vm.ErrorMessage(), QString());
}

// The first press only arms, the second restores. Without a selection a press does not even arm,
// and row 0 cannot be restored to because it is the current commit.
TEST(HistoryViewModelTest, RestoreTakesTwoPressesOnTheSameCommit) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 5;
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  EXPECT_FALSE(vm.CanRestore());
  EXPECT_EQ(vm.RestoreButtonText(), "Restore");
  WaitFor(vm.RestoreSelectedAsync());
  EXPECT_FALSE(vm.IsRestoreArmed());

  vm.SetSelectedCommit(vm.Commits().At(0));
  EXPECT_FALSE(vm.CanRestore()) << "the current commit";
  // The text shows seven characters of the hash, which are the same for rows 0 and 3 here. Only
  // the recorded call tells which commit was meant.
  EXPECT_EQ(vm.RestoreButtonText(), "Restore to 0000000");

  CommitRowViewModel* older = vm.Commits().At(3);
  vm.SetSelectedCommit(older);
  EXPECT_TRUE(vm.CanRestore());
  WaitFor(vm.RestoreSelectedAsync());
  EXPECT_TRUE(vm.IsRestoreArmed());
  EXPECT_EQ(vm.RestoreButtonText(), "Confirm restore to 0000000");
  EXPECT_TRUE(screen.git->calls.isEmpty());

  // Another selection takes the first press back.
  vm.SetSelectedCommit(vm.Commits().At(2));
  EXPECT_FALSE(vm.IsRestoreArmed());
  // Coming back to the same commit does not bring the first press back, so two presses are needed
  // again.
  vm.SetSelectedCommit(older);
  WaitFor(vm.RestoreSelectedAsync());
  WaitFor(vm.RestoreSelectedAsync());
  EXPECT_FALSE(vm.IsRestoreArmed());
  EXPECT_EQ(screen.git->calls, QStringList{"restore " + FakeGitService::ShaOf(3)});
}

// The loading flag is already up when the setter returns, so waiting for it to fall cannot end too
// early. Row 2 has no changes entered, which makes its diff fail and empties the lines, while
// selecting nothing leaves the four lines in place.
TEST(HistoryViewModelTest, SelectingACommitShowsItsDiffAndAFailedDiffShowsNothing) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 3;
  screen.git->changes[FakeGitService::ShaOf(1)] = {
      CommitFileChange{"main.journal", QStringLiteral("a\nb"), QStringLiteral("a\nc")}};
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());

  vm.SetSelectedCommit(vm.Commits().At(1));
  EXPECT_TRUE(vm.IsDiffLoading());
  ASSERT_TRUE(WaitUntil([&] { return !vm.IsDiffLoading(); }));
  EXPECT_EQ(vm.DiffLines(), (std::vector<DiffLine>{{"--- main.journal", DiffLineType::Header, ""},
                                                   {"a", DiffLineType::Context, "1"},
                                                   {"b", DiffLineType::Removal, "2"},
                                                   {"c", DiffLineType::Addition, "2"}}));
  EXPECT_FALSE(vm.IsDiffCapped());

  // None keeps the diff; a commit whose diff fails empties it.
  vm.SetSelectedCommit(nullptr);
  EXPECT_EQ(vm.DiffLineCount(), 4);
  vm.SetSelectedCommit(vm.Commits().At(2));
  ASSERT_TRUE(WaitUntil([&] { return !vm.IsDiffLoading(); }));
  EXPECT_EQ(vm.DiffLineCount(), 0);
}

TEST(HistoryViewModelTest, ADiffOfAnEarlierSelectionNeverReplacesTheLaterOne) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 3;
  QStringList big;
  // 7919 shares no factor with 20000, so each number from 0 to 19999 comes up once, in mixed
  // order: 0, 7919, 15838, 3757. Both sides thus hold the same lines in different orders, which
  // keeps the diff busy while the second commit is selected.
  for (int i = 0; i < 20000; ++i) big << QStringLiteral("line %1").arg((i * 7919) % 20000);
  QStringList sorted = big;
  sorted.sort();
  screen.git->changes[FakeGitService::ShaOf(1)] = {
      CommitFileChange{"big.journal", big.join(u'\n'), sorted.join(u'\n')}};
  screen.git->changes[FakeGitService::ShaOf(2)] = {
      CommitFileChange{"small.journal", std::nullopt, QStringLiteral("x")}};
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());

  vm.SetSelectedCommit(vm.Commits().At(1));
  vm.SetSelectedCommit(vm.Commits().At(2));
  ASSERT_TRUE(WaitUntil([&] { return !vm.IsDiffLoading(); }));
  // Whatever finished first, the diff shown is the one of the commit selected last.
  for (int i = 0; i < 5; ++i) DrainEvents();
  EXPECT_EQ(vm.DiffLines(), (std::vector<DiffLine>{{"--- small.journal", DiffLineType::Header, ""},
                                                   {"x", DiffLineType::Addition, "1"}}));
}

// The 5000 additions and the header make 5001 lines, and the header counts toward the cap, so 1999
// additions are shown at first. The signal comes twice, once when the cap sets in and once when
// all lines are asked for.
TEST(HistoryViewModelTest, AVeryLongDiffShowsItsFirstPartUntilAllIsAskedFor) {
  FakeHistoryScreen screen;
  screen.git->commit_count = 2;
  QStringList lines;
  for (int i = 0; i < 5000; ++i) lines << QStringLiteral("line %1").arg(i);
  screen.git->changes[FakeGitService::ShaOf(1)] = {
      CommitFileChange{"all.journal", std::nullopt, lines.join(u'\n')}};
  HistoryViewModel& vm = *screen.vm;
  WaitFor(vm.LoadAsync());
  QSignalSpy capped(&vm, &HistoryViewModel::isDiffCappedChanged);

  vm.SetSelectedCommit(vm.Commits().At(1));
  ASSERT_TRUE(WaitUntil([&] { return !vm.IsDiffLoading(); }));
  EXPECT_EQ(vm.DiffLineCount(), HistoryViewModel::kDiffLineCap);
  EXPECT_TRUE(vm.IsDiffCapped());
  EXPECT_EQ(vm.DiffCapText(), "Showing the first 2000 of 5001 lines.");
  EXPECT_EQ(vm.DiffLongestLine(), 15) << "\"--- all.journal\"";

  vm.ShowAllDiffCommand()->Execute();
  EXPECT_EQ(vm.DiffLineCount(), 5001);
  EXPECT_FALSE(vm.IsDiffCapped());
  EXPECT_EQ(vm.DiffCapText(), QString());
  EXPECT_EQ(vm.DiffLines().back(), (DiffLine{"line 4999", DiffLineType::Addition, "5000"}));
  EXPECT_EQ(capped.count(), 2);
  // Row 0 is the header, so row 1 is the first line of the file.
  EXPECT_EQ(vm.DiffText(1, 2), "line 0\nline 1");
}

// Over a real repository and journal.
class HistoryOnDiskTest : public ::testing::Test {
 protected:
  // The repository and its commits must exist before the journal is loaded, because that load is
  // what fills the list here.
  void SetUp() override {
    ASSERT_TRUE(WaitFor(git_->InitializeAsync(folder_.path())).IsOk());
    ASSERT_TRUE(MakeCommits(folder_.path(), 4));
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(MainPath())).IsOk());
    // The journal's load reloaded the list.
    ASSERT_EQ(vm_->Commits().rowCount(), 4);
  }
  // The view model goes before the journal it works with is disposed of.
  void TearDown() override {
    vm_.reset();
    journal_->Dispose();
  }

  QString MainPath() const { return QDir(folder_.path()).filePath(QStringLiteral("main.journal")); }
  // Tells what the journal holds in memory, while Tip asks the repository. Comparing both shows
  // whether a move also reloaded the journal. Either gives an empty string when there is nothing
  // to read, which then fails the comparison.
  QString Payee() const {
    const auto records = journal_->Records();
    return records && !records->empty() ? records->front().Payee : QString();
  }
  QString Tip() {
    auto history = WaitFor(git_->GetHistoryAsync(0, 1));
    return history.IsOk() && !history.Value().empty() ? history.Value().front().Message : QString();
  }

  // Members are built in this order and destroyed in reverse, so the bus is there for the objects
  // that take it, and the folders are removed after the objects that use them.
  QTemporaryDir folder_;
  QTemporaryDir app_;
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ =
      std::make_shared<JournalRepo>(std::make_shared<DesktopFileSystem>(), bus_);
  std::shared_ptr<GitService> git_ =
      std::make_shared<GitService>(std::make_shared<SettingsService>(app_.path()), bus_);
  std::unique_ptr<HistoryViewModel> vm_ = std::make_unique<HistoryViewModel>(git_, journal_, bus_);
};

// Row 2 of four commits is Commit 2, so the restore drops two commits from the list. One redo goes
// straight back to Commit 4 without stopping at Commit 3.
TEST_F(HistoryOnDiskTest, RestoreAfterTwoPressesAndARedoReturnsToTheAbandonedTip) {
  EXPECT_EQ(Payee(), "commit 4");
  EXPECT_TRUE(vm_->CanUndo());
  EXPECT_FALSE(vm_->CanRedo());
  vm_->SetSelectedCommit(vm_->Commits().At(2));
  WaitFor(vm_->RestoreSelectedAsync());
  EXPECT_EQ(Tip(), "Commit 4") << "one press only arms";

  WaitFor(vm_->RestoreSelectedAsync());
  EXPECT_EQ(Tip(), "Commit 2");
  EXPECT_EQ(Payee(), "commit 2") << "the journal was read again";
  EXPECT_EQ(Messages(*vm_), (QStringList{"Commit 2", "Commit 1"}));
  EXPECT_TRUE(vm_->Commits().At(0)->IsCurrent());
  EXPECT_TRUE(vm_->CanRedo());
  EXPECT_EQ(vm_->SelectedCommit(), nullptr);

  WaitFor(vm_->RedoAsync());
  EXPECT_EQ(Tip(), "Commit 4");
  EXPECT_EQ(Payee(), "commit 4");
  EXPECT_EQ(vm_->Commits().rowCount(), 4);
  EXPECT_FALSE(vm_->CanRedo());
  EXPECT_FALSE(vm_->IsLoading());
}

TEST_F(HistoryOnDiskTest, UndoCommitsAPendingEditFirstAndRereadsTheJournal) {
  // An edit on disk not yet committed: the undo commits it, then steps back over it.
  QFile file(MainPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("2026-01-01 edited\n    Assets:Cash  1\n    Income:Gift\n");
  // Closing writes out what is still buffered, so the undo finds the whole edit on disk.
  file.close();

  EXPECT_TRUE(WaitFor(vm_->TryUndoAsync()));
  // The edit became the newest commit for a moment, so one step back ends at Commit 4 and not at
  // Commit 3. The redo brings the edit back, so it was not lost.
  EXPECT_EQ(Tip(), "Commit 4");
  EXPECT_EQ(Payee(), "commit 4");
  EXPECT_TRUE(vm_->CanRedo());
  WaitFor(vm_->RedoAsync());
  EXPECT_EQ(Payee(), "edited");
}

}  // namespace
}  // namespace quintavel::testing
