/*
 * Drives the main view model of the shell over a temporary folder: start and terms, opening
 * journals, git history, navigation, layout and the error strip. The fixture's shell exists from
 * the start, but the view model is made at the first Main() call, so files, settings and
 * remembered journals can be prepared before it. Many tests load through the journal repository
 * directly and then read from the view model what that load changed. WaitFor is used where a
 * task's end is what matters, WaitUntil where the effect may come later than the task.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/FakeImportService.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel::testing {
namespace main_view_model_test {

// One record whose second posting has no amount, which the journal format lets follow from the
// first. The text ends with a newline, so appending "\n" and another entry leaves a blank line
// between them.
const QByteArray kJournal = "2026-01-02 Cafe\n    Expenses:Food  $3.00\n    Assets:Cash\n";

// Holds one shell at a time over the test's temporary folder. References taken from Main() belong
// to that shell and die with it.
class MainViewModelTest : public TempDirTest {
 protected:
  MainViewModelTest() : shell_(std::make_unique<ShellFixture>(Path())) {}

  // Makes the view model on first use and returns the same one afterwards, until Restart replaces
  // the shell.
  MainViewModel& Main() {
    if (!shell_->main) shell_->Make();
    return *shell_->main;
  }
  // The next start of the program over the same folders.
  MainViewModel& Restart() {
    // The old shell is destroyed before the new one is constructed, so the two do not work on the
    // same folders at once. A plain assignment would build the new one first.
    shell_.reset();
    shell_ = std::make_unique<ShellFixture>(Path());
    return Main();
  }
  Settings LoadSettings() { return WaitFor(shell_->settings->LoadAsync()); }
  // Stores the path through the current shell's service, so a test that restarts calls this after
  // the restart or relies on what was saved to disk.
  void Remember(const QString& path) {
    const JournalLocation location = JournalLocation::LocalPath{path};
    WaitFor(shell_->journals_service->AddRecentJournalAsync(location));
  }
  // Skips the terms step, without which InitializeAsync would stop there and open no journal.
  void AcceptTermsBeforehand() {
    WaitFor(shell_->settings->UpdateAsync([](Settings s) {
      s.TermsAccepted = true;
      return s;
    }));
  }

  std::unique_ptr<ShellFixture> shell_;
};

// The lower bound of a mode belongs to it: 600 is already Tablet and 1024 already Desktop. The
// fractional widths show that 599.99 is not rounded up to 600.
TEST(LayoutConstantsTest, WidthsChooseTheLayoutMode) {
  const std::pair<double, LayoutMode> cases[] = {
      {599, LayoutMode::Mobile},  {599.99, LayoutMode::Mobile},  {600, LayoutMode::Tablet},
      {1023, LayoutMode::Tablet}, {1023.99, LayoutMode::Tablet}, {1024, LayoutMode::Desktop},
  };
  for (const auto& [width, mode] : cases) {
    EXPECT_EQ(LayoutConstants::GetLayoutMode(width), mode) << width;
  }
}

// InitializeAsync is not run here, so these are the values from construction. The terms are not
// shown yet either, although nobody has accepted them.
TEST_F(MainViewModelTest, StartsInTheWelcomeStateOnTheDesktop) {
  MainViewModel& main = Main();
  EXPECT_TRUE(main.ShowWelcome());
  EXPECT_EQ(main.Title(), "Quintavel");
  EXPECT_EQ(main.CurrentSection(), Navigator::kHome);
  EXPECT_EQ(main.LayoutMode(), LayoutMode::Desktop);
  EXPECT_TRUE(main.IsSidebarOpen());
  EXPECT_FALSE(main.IsJournalLoaded());
  EXPECT_FALSE(main.CanImport());
  EXPECT_EQ(main.CanImportTooltip(), "Open or create a journal first");
  EXPECT_FALSE(main.ShowTermsAcceptance());
}

TEST_F(MainViewModelTest, AFirstStartShowsTheTermsAndOpensNothingUntilTheyAreAccepted) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  // A journal is remembered on purpose: it would be opened if the terms did not hold it back.
  Remember(Path(QStringLiteral("books/main.journal")));
  MainViewModel& main = Main();

  WaitFor(main.InitializeAsync());
  EXPECT_TRUE(main.ShowTermsAcceptance());
  EXPECT_FALSE(main.IsJournalLoaded());
  EXPECT_FALSE(shell_->journal->MainJournalPath().has_value());
  EXPECT_FALSE(main.Journals()->HasStoredJournals()) << "not listed before the terms";

  // The tick is a state of the form, apart from the stored setting. The command saves
  // TermsAccepted, hides the form, clears the tick and then carries on with the start that was
  // held back, including opening the remembered journal.
  main.SetIsTermsAccepted(true);
  WaitFor(main.AcceptTermsCommand()->ExecuteAsync());
  EXPECT_TRUE(LoadSettings().TermsAccepted);
  EXPECT_FALSE(main.ShowTermsAcceptance());
  EXPECT_FALSE(main.IsTermsAccepted());
  EXPECT_TRUE(main.Journals()->HasStoredJournals());
  EXPECT_TRUE(main.IsJournalLoaded());
  EXPECT_EQ(main.JournalPath(), Path(QStringLiteral("books/main.journal")));
  ASSERT_TRUE(WaitUntil([&] { return main.IsRecordsActive(); })) << "the journal's first section";

  // The restart destroys the shell that main refers to, so from here on just next may be used. It
  // finds both the accepted terms and the journal in what the first run stored.
  MainViewModel& next = Restart();
  WaitFor(next.InitializeAsync());
  EXPECT_FALSE(next.ShowTermsAcceptance());
  EXPECT_TRUE(next.IsJournalLoaded());
}

// The journal a start opens is read while the start's thread is busy; what the open then shows
// is what that reading read (the file is changed after it, before the open). Before the terms are
// accepted nothing is read early: the journal shown after them is the file as it is then.
TEST_F(MainViewModelTest, TheStartsJournalIsReadWhileTheWindowIsMadeOnlyOnceTheTermsAreAccepted) {
  const QByteArray later = "2026-01-03 Bakery\n    Expenses:Food  $2.00\n    Assets:Cash\n";
  // Both passes share one temporary folder, so each writes the journal afresh and the config file
  // is removed at the end of the pass.
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "terms accepted" : "terms not accepted");
    WriteFile(QStringLiteral("books/main.journal"), kJournal);
    // Main() would return the view model of the previous pass, so a new shell is made for each
    // one. Remember and the settings update below then act on that new shell.
    MainViewModel& main = Restart();
    Remember(Path(QStringLiteral("books/main.journal")));
    WaitFor(shell_->settings->UpdateAsync([accepted](Settings s) {
      s.TermsAccepted = accepted;
      return s;
    }));

    main.BeginStartupJournalRead();
    // The stage leaves Reading for Read when the terms were accepted and for ReadNothing when they
    // were not. InitializeAsync later brings it back to None.
    ASSERT_TRUE(BlockedUntil(
        [&] { return shell_->journal->EarlyLoadStage() != JournalRepo::EarlyStage::Reading; }));
    EXPECT_EQ(shell_->journal->EarlyLoadStage(),
              accepted ? JournalRepo::EarlyStage::Read : JournalRepo::EarlyStage::ReadNothing);
    EXPECT_FALSE(shell_->journal->MainJournalPath().has_value()) << "nothing shown yet";
    // The second record reaches the disk after the early read and before the open, so the record
    // count tells which of the two supplied the content.
    WriteFile(QStringLiteral("books/main.journal"), kJournal + "\n" + later);

    WaitFor(main.InitializeAsync());
    EXPECT_EQ(main.ShowTermsAcceptance(), !accepted);
    EXPECT_EQ(shell_->journal->EarlyLoadStage(), JournalRepo::EarlyStage::None)
        << "taken or dropped by the start";
    if (!accepted) {
      EXPECT_FALSE(main.IsJournalLoaded());
      EXPECT_FALSE(shell_->journal->MainJournalPath().has_value());
      main.SetIsTermsAccepted(true);
      WaitFor(main.AcceptTermsCommand()->ExecuteAsync());
    }
    ASSERT_TRUE(main.IsJournalLoaded());
    EXPECT_EQ(main.JournalPath(), Path(QStringLiteral("books/main.journal")));
    // With the terms accepted the journal shown is the one read early, holding the Cafe record
    // alone. Otherwise it is read after the acceptance and holds Cafe and Bakery.
    EXPECT_EQ(shell_->journal->Records()->size(), accepted ? 1U : 2U);
    QFile::remove(Path(QStringLiteral("app/config.json")));
  }
}

// The start shows the register once the shell has taken the journal's load, its history opened
// first, without waiting for every other screen's work on that load.
TEST_F(MainViewModelTest, TheStartShowsTheRegisterOnceTheShellHasTakenTheLoad) {
  AcceptTermsBeforehand();
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  Remember(Path(QStringLiteral("books/main.journal")));
  // Stands for a screen that is slow to take the load: its handler returns a task that stays
  // unfinished until SetResult is called below.
  TaskCompletionSource<> other_screen;
  Subscriber slow = shell_->bus->Subscribe<JournalLoadedEvent>(
      [other_screen](JournalLoadedEvent) { return other_screen.Task(); });
  MainViewModel& main = Main();

  // The start is kept as a running task instead of being waited for. QCoro tasks begin at once,
  // and waiting here would hang if the start includes the unfinished handler.
  QCoro::Task<> starting = main.InitializeAsync();
  ASSERT_TRUE(WaitUntil([&] { return main.IsRecordsActive(); }));
  EXPECT_TRUE(main.IsJournalLoaded());
  // The repository is already there while the other screen is still busy, so opening the history
  // does not wait for it.
  EXPECT_TRUE(QDir(Path(QStringLiteral("books/.git"))).exists());

  // The start has to be brought to its end before the test leaves, or its coroutine would outlive
  // the things it works on.
  other_screen.SetResult();
  WaitFor(std::move(starting));
  slow.Dispose();
  EXPECT_TRUE(main.IsRecordsActive());
  EXPECT_EQ(main.JournalPath(), Path(QStringLiteral("books/main.journal")));
}

TEST_F(MainViewModelTest, WithNoRememberedJournalTheWelcomeStateStays) {
  AcceptTermsBeforehand();
  MainViewModel& main = Main();
  WaitFor(main.InitializeAsync());
  EXPECT_TRUE(main.ShowWelcome());
  EXPECT_FALSE(main.IsJournalLoaded());
  // Having nothing to open is an ordinary start, so the strip stays empty.
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
}

TEST_F(MainViewModelTest, AStartupJournalIsOpenedInPlaceOfTheRememberedOne) {
  AcceptTermsBeforehand();
  WriteFile(QStringLiteral("old/main.journal"), kJournal);
  WriteFile(QStringLiteral("given/main.journal"), kJournal);
  Remember(Path(QStringLiteral("old/main.journal")));
  MainViewModel& main = Main();
  // The location given is a folder, and the journal opened is the main.journal inside it. Both
  // journals exist, so the choice does not come from one being absent.
  main.SetStartupJournal(JournalLocation::LocalPath{Path(QStringLiteral("given"))});
  WaitFor(main.InitializeAsync());
  EXPECT_EQ(main.JournalPath(), Path(QStringLiteral("given/main.journal")));
}

TEST_F(MainViewModelTest, ASuccessfulLoadHasInitialisedGitBeforeItCountsAsDone) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  // The view model is made before the load, because it learns of the load from the event and would
  // miss one published earlier.
  MainViewModel& main = Main();
  QSignalSpy changed(&main, &ViewModelBase::PropertyChanged);

  const Result<Unit> loaded =
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("books/main.journal"))));

  ASSERT_TRUE(loaded.IsOk());
  // LoadAsync completes after the event's handlers: the repository is there by then, with the
  // folder as it was found as its first commit, so that the first change is a step of its own.
  EXPECT_TRUE(QDir(Path(QStringLiteral("books/.git"))).exists());
  const auto history = WaitFor(shell_->git->GetHistoryAsync(0, 5));
  ASSERT_TRUE(history.IsOk());
  ASSERT_EQ(history.Value().size(), 1U);
  EXPECT_EQ(history.Value()[0].Message, QStringLiteral("Start history"));
  EXPECT_TRUE(main.IsJournalLoaded());
  EXPECT_TRUE(main.CanImport());
  QStringList names;
  // The signal's first argument is the name of the property. A view bound to CanImport or its
  // tooltip refreshes just when that name is announced.
  for (const auto& args : changed) names << args[0].toString();
  EXPECT_TRUE(names.contains("CanImport"));
  EXPECT_TRUE(names.contains("CanImportTooltip"));
}

TEST_F(MainViewModelTest, ARepositoryWithNoCommitYetStartsItsHistoryWithTheFolderAsFound) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  // git init leaves a repository without a commit, which differs from a folder with no repository
  // at all: the program must not take the existing .git as a sign that a history has begun.
  QProcess init;
  init.start(QStringLiteral("git"),
             {QStringLiteral("init"), QStringLiteral("-q"), Path(QStringLiteral("books"))});
  // This fails when git cannot be started, and the exit code below catches an init that ran but
  // did not succeed. The -1 waits without a time limit.
  ASSERT_TRUE(init.waitForFinished(-1));
  ASSERT_EQ(init.exitCode(), 0);
  MainViewModel& main = Main();

  ASSERT_TRUE(
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("books/main.journal")))).IsOk());

  const auto history = WaitFor(shell_->git->GetHistoryAsync(0, 5));
  ASSERT_TRUE(history.IsOk());
  ASSERT_EQ(history.Value().size(), 1U);
  EXPECT_EQ(history.Value()[0].Message, QStringLiteral("Start history"));
  EXPECT_TRUE(main.IsJournalLoaded());
}

// A file holding directives is read again whole after an edit, which announces a load in the
// middle of the edit's turn: the edit's commit still carries its own message.
TEST_F(MainViewModelTest, AnEditThatReloadsTheWholeJournalIsCommittedWithItsOwnMessage) {
  // The account line is the directive that makes the edit below read the whole file again.
  WriteFile(QStringLiteral("books/main.journal"), kJournal + "\naccount Budget:Food\n");
  MainViewModel& main = Main();
  const QString path = Path(QStringLiteral("books/main.journal"));
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(path)).IsOk());
  ASSERT_TRUE(main.IsJournalLoaded());
  // The repository shares the shell's journal, file access and bus, so its edits and the loads
  // they cause reach the same view model.
  RecordRepo records(shell_->journal, shell_->files,
                     std::make_shared<JournalSerializer>(shell_->formatter), shell_->bus);
  const auto all = WaitFor(records.GetAllAsync());
  ASSERT_TRUE(all.IsOk());
  // A copy is edited, because UpdateAsync is given the changed record together with the original
  // one from the list.
  Record edited = (*all.Value())[0];
  edited.Payee = QStringLiteral("Corner cafe");

  int loads = 0;
  // Subscribed after the first load, so the count covers the edit alone. The handler refers to the
  // local counter, which is why it is disposed of in this scope.
  Subscriber counted = shell_->bus->Subscribe<JournalLoadedEvent>([&](JournalLoadedEvent) {
    ++loads;
    return CompletedTask();
  });
  ASSERT_TRUE(WaitFor(records.UpdateAsync(edited, (*all.Value())[0], true)).IsOk());
  counted.Dispose();
  ASSERT_EQ(loads, 1) << "the edit is expected to read the whole journal again";

  // The commit may still be under way when UpdateAsync is done. The history is read once the
  // pending file is gone, as it could otherwise lack the second commit.
  const QString pending = Path(QStringLiteral("books/.git/quintavel-pending-commit"));
  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(pending); }));
  const auto history = WaitFor(shell_->git->GetHistoryAsync(0, 5));
  ASSERT_TRUE(history.IsOk());
  // The newest commit comes first: index 0 is the edit and the commit behind it is the one made at
  // the opening.
  ASSERT_EQ(history.Value().size(), 2U);
  EXPECT_EQ(history.Value()[0].Message, QStringLiteral("Update record: Corner cafe"));
}

// Lines the program does not read are said in the strip with where they are, once: an edit's
// reload does not bring a dismissed notice back, but a new unread line does.
TEST_F(MainViewModelTest, UnreadJournalLinesAreSaidOnceWithTheirFileAndFirstLine) {
  WriteFile(QStringLiteral("books/main.journal"),
            "~ monthly\n    Expenses:Rent  $900\n    Assets:Cash\n\n" + kJournal +
                "\nY 2026\n\n01/05 Grocer\n    Expenses:Food  $4.00\n    Assets:Cash\n");
  MainViewModel& main = Main();
  const QString path = Path(QStringLiteral("books/main.journal"));
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(path)).IsOk());
  EXPECT_EQ(main.ErrorMessage(),
            QStringLiteral("Some journal lines were not read and are kept as written: "
                           "main.journal, 3 lines (first: line 1, Periodic transaction not read: "
                           "\"~ monthly\")."));

  // With the notice dismissed, any text found after the edit and the further load must have been
  // put there by one of them.
  main.DismissErrorCommand()->Execute();
  RecordRepo records(shell_->journal, shell_->files,
                     std::make_shared<JournalSerializer>(shell_->formatter), shell_->bus);
  const auto all = WaitFor(records.GetAllAsync());
  ASSERT_TRUE(all.IsOk());
  ASSERT_EQ(all.Value()->size(), 1U);
  Record edited = (*all.Value())[0];
  edited.Payee = QStringLiteral("Corner cafe");
  ASSERT_TRUE(WaitFor(records.UpdateAsync(edited, (*all.Value())[0], true)).IsOk());
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(path)).IsOk());
  EXPECT_TRUE(main.ErrorMessage().isEmpty()) << main.ErrorMessage().toStdString();

  // The new line is added to what is on disk now, because the edit has already changed the file.
  // The D line raises the count from 3 to 4, and the notice returns with the new total.
  WriteFile(QStringLiteral("books/main.journal"),
            ReadFile(QStringLiteral("books/main.journal")) + "\nD $1,000.00\n");
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(path)).IsOk());
  EXPECT_TRUE(main.ErrorMessage().contains(QStringLiteral("main.journal, 4 lines")))
      << main.ErrorMessage().toStdString();
}

// A repository that cannot be opened turns history off; the strip says so and names the folder,
// and the journal's files stay as they were.
TEST_F(MainViewModelTest, ABrokenRepositoryIsSaidInTheErrorStrip) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  MainViewModel& main = Main();
  ASSERT_TRUE(
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("books/main.journal")))).IsOk());
  // The repository is made by the first load, so it can be damaged just between two loads. HEAD
  // now holds neither a reference nor a commit id, and git cannot open such a repository.
  WriteFile(QStringLiteral("books/.git/HEAD"), QByteArray("\x01\x02 not a reference\n"));

  const Result<Unit> loaded =
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("books/main.journal"))));

  ASSERT_TRUE(loaded.IsOk());
  EXPECT_TRUE(main.ErrorMessage().startsWith(
      QStringLiteral("History is off: the git repository of ") + Path(QStringLiteral("books"))))
      << main.ErrorMessage().toStdString();
  EXPECT_EQ(ReadFile(QStringLiteral("books/main.journal")), kJournal);
  // The damaged file is left byte for byte as it was: the program does not repair the repository
  // or start a new one over it.
  EXPECT_EQ(ReadFile(QStringLiteral("books/.git/HEAD")), QByteArray("\x01\x02 not a reference\n"));
}

// A folder whose changes cannot be committed (here its index is broken) opens, but the strip
// says so and every journal write is refused, so that no edit piles up outside the history; the
// user may choose to go on without it, and then edits are saved again.
TEST_F(MainViewModelTest, WhileCommitsFailEditsAreRefusedUntilTheUserGoesOnWithoutHistory) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  MainViewModel& main = Main();
  const QString entry = Path(QStringLiteral("books/main.journal"));
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(entry)).IsOk());
  EXPECT_FALSE(main.IsHistoryRefusingEdits());
  // HEAD and the stored commits stay intact here, so the repository still opens. Committing fails,
  // since git cannot read the index, and that leads to the refusal instead of history being turned
  // off.
  WriteFile(QStringLiteral("books/.git/index"), "not an index");

  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(entry)).IsOk());
  EXPECT_TRUE(main.ErrorMessage().startsWith(
      QStringLiteral("Changes cannot be committed to the history of ") +
      Path(QStringLiteral("books"))))
      << main.ErrorMessage().toStdString();
  EXPECT_TRUE(main.IsHistoryRefusingEdits());
  auto serializer = std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  // Held by shared pointer because the account repository takes the record repository as one of
  // its parts. Both write through the shell's journal, and so meet the same refusal.
  auto records =
      std::make_shared<RecordRepo>(shell_->journal, shell_->files, serializer, shell_->bus);
  auto accounts = std::make_shared<AccountRepo>(shell_->journal, shell_->files, serializer, records,
                                                shell_->bus);
  Account savings;
  savings.Path = AccountPath(QStringLiteral("Assets:Savings"));
  const Result<Account> refused = WaitFor(accounts->AddAsync(savings));
  ASSERT_FALSE(refused.IsOk());
  EXPECT_TRUE(refused.Error().Message.startsWith(
      QStringLiteral("Nothing was saved: changes cannot be committed to the journal's history")))
      << refused.Error().Message.toStdString();
  // The refusal comes before anything is written, so the file does not hold a half-made change.
  EXPECT_EQ(ReadFile(QStringLiteral("books/main.journal")), kJournal);

  // The command lifts the refusal and clears the strip while the index is still broken. The same
  // account is then added again and reaches the file, though not the history.
  main.GoOnWithoutHistoryCommand()->Execute();
  EXPECT_FALSE(main.IsHistoryRefusingEdits());
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
  const Result<Account> added = WaitFor(accounts->AddAsync(savings));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  EXPECT_TRUE(ReadFile(QStringLiteral("books/main.journal")).contains("account Assets:Savings"));

  // Once the repository is whole again, the next opening commits and lifts the refusal for good.
  QFile::remove(Path(QStringLiteral("books/.git/index")));
  ASSERT_TRUE(WaitFor(shell_->journal->LoadAsync(entry)).IsOk());
  EXPECT_FALSE(main.IsHistoryRefusingEdits());
  QProcess status;
  status.setWorkingDirectory(Path(QStringLiteral("books")));
  status.start(QStringLiteral("git"), {QStringLiteral("status"), QStringLiteral("--porcelain")});
  ASSERT_TRUE(status.waitForFinished(-1));
  // Empty porcelain output means nothing is changed or untracked, so the account added without
  // history has been committed by this load.
  EXPECT_EQ(status.readAllStandardOutput(), QByteArray());
}

TEST_F(MainViewModelTest, AFailedLoadFillsTheErrorStripAndDisablesImports) {
  WriteFile(QStringLiteral("books/main.journal"), kJournal);
  MainViewModel& main = Main();
  ASSERT_TRUE(
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("books/main.journal")))).IsOk());

  // A good journal was loaded first, to show what a later failure takes away: the loaded state and
  // imports go, while JournalPath keeps the last journal that opened.
  const Result<Unit> failed =
      WaitFor(shell_->journal->LoadAsync(Path(QStringLiteral("missing/main.journal"))));

  ASSERT_FALSE(failed.IsOk());
  EXPECT_EQ(main.ErrorMessage(), failed.Error().Message);
  EXPECT_FALSE(main.ErrorMessage().isEmpty());
  EXPECT_FALSE(main.IsJournalLoaded());
  EXPECT_FALSE(main.CanImport());
  EXPECT_EQ(main.JournalPath(), Path(QStringLiteral("books/main.journal")));

  main.DismissErrorCommand()->Execute();
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
}

TEST_F(MainViewModelTest, NavigatingShowsTheSectionsScreenAndHighlightsIt) {
  MainViewModel& main = Main();
  main.NavigateToAccountsCommand()->Execute();
  EXPECT_EQ(main.CurrentView(), shell_->screens->Accounts.ViewModel.get());
  EXPECT_EQ(main.Title(), "Accounts");
  EXPECT_TRUE(main.IsAccountsActive());
  EXPECT_FALSE(main.ShowWelcome());

  // Clone and Sync share one view model and differ in title and section. Clone belongs to the home
  // section, so the Sync entry is not highlighted while it is shown.
  main.NavigateToCloneCommand()->Execute();
  EXPECT_EQ(main.CurrentView(), shell_->screens->Sync.ViewModel.get());
  EXPECT_EQ(main.Title(), "Clone");
  EXPECT_EQ(main.CurrentSection(), Navigator::kHome);
  EXPECT_FALSE(main.IsSyncActive());

  main.NavigateToSyncCommand()->Execute();
  EXPECT_EQ(main.Title(), "Sync");
  EXPECT_TRUE(main.IsSyncActive());
}

TEST_F(MainViewModelTest, OnAPhoneOrTabletShowingAScreenClosesTheSidebar) {
  MainViewModel& main = Main();
  main.NavigateToPlan();
  EXPECT_TRUE(main.IsSidebarOpen()) << "the desktop keeps it";

  for (const auto& [mode, navigate] :
       {std::pair{LayoutMode::Tablet, main.NavigateToRecordsCommand()},
        std::pair{LayoutMode::Mobile, main.NavigateToAccountsCommand()}}) {
    main.SetLayoutMode(mode);
    // A change of layout puts the view back in a later event. Draining it first leaves the
    // navigation as the one thing that can close the sidebar, which is opened by hand just after.
    DrainEvents();
    main.SetIsSidebarOpen(true);
    navigate->Execute();
    EXPECT_FALSE(main.IsSidebarOpen()) << static_cast<int>(mode);
  }
}

// The view is set to null at once and restored from the event queue, so that it is built again for
// the new layout. That makes two change signals, one for the clearing and one for the return, with
// the same view model before and after.
TEST_F(MainViewModelTest, ChangingTheLayoutModeBuildsTheShownViewAgain) {
  MainViewModel& main = Main();
  main.NavigateToRecords();
  ViewModelBase* records = main.CurrentView();
  QSignalSpy view_changed(&main, &MainViewModel::currentViewChanged);
  QSignalSpy phone_changed(&main, &MainViewModel::isPhoneLayoutChanged);

  main.SetLayoutMode(LayoutMode::Mobile);
  EXPECT_TRUE(main.IsPhoneLayout());
  EXPECT_EQ(phone_changed.size(), 1);
  EXPECT_EQ(main.CurrentView(), nullptr) << "cleared first";
  DrainEvents();
  EXPECT_EQ(main.CurrentView(), records) << "then the same view model again";
  EXPECT_EQ(view_changed.size(), 2);
}

TEST_F(MainViewModelTest, SectionRequestsOverTheBusNavigateAndHomeDoesNothing) {
  MainViewModel& main = Main();
  // Home has no screen to show, so the request leaves the welcome state as it is.
  WaitFor(shell_->bus->PublishCore(ShowSectionRequested(Navigator::kHome)));
  EXPECT_TRUE(main.ShowWelcome());

  // A section is its title: a new record with the title "Plan" is the plan.
  WaitFor(shell_->bus->PublishCore(ShowSectionRequested(Section{QStringLiteral("Plan")})));
  EXPECT_TRUE(main.IsPlanActive());
  EXPECT_EQ(main.CurrentView(), shell_->screens->Plan.ViewModel.get());
}

TEST_F(MainViewModelTest, TheJournalCommandsErrorsReachTheStripIncludingTheirClearing) {
  MainViewModel& main = Main();
  shell_->dialogs->SetFilePicker(
      [](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        // The picked file does not exist, so opening it fails and the command reports an error,
        // which the strip repeats word for word.
        co_return PickedLocation{QStringLiteral("/nowhere/x.journal"), std::nullopt, "x"};
      });
  WaitFor(main.Journals()->PickJournalFileCommand()->ExecuteAsync());
  EXPECT_FALSE(main.ErrorMessage().isEmpty());
  EXPECT_EQ(main.ErrorMessage(), main.Journals()->ErrorMessage());

  shell_->dialogs->SetFilePicker(
      [](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        // An empty result is a cancelled dialog. The command clears its earlier error, and the
        // strip must follow that change as well as new messages.
        co_return std::nullopt;
      });
  WaitFor(main.Journals()->PickJournalFileCommand()->ExecuteAsync());
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
}

}  // namespace main_view_model_test
}  // namespace quintavel::testing

namespace quintavel::testing {
namespace main_view_model_test {

TEST_F(MainViewModelTest, TheImportServicesErrorsReachTheStripLikeTheJournalCommands) {
  MainViewModel& main = Main();
  // Starts out null, so whoever reads the import service has to allow for its absence until one is
  // set.
  EXPECT_EQ(main.ImportService(), nullptr);
  auto import = std::make_shared<FakeImportService>();
  QSignalSpy changed(&main, &MainViewModel::importServiceChanged);
  main.SetImportService(import);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(main.ImportService(), import.get());

  import->SetErrorMessage(QStringLiteral("Failed to import from YNAB: bad archive"));
  // The view model follows the service's error from the moment it is set, with no call in between.
  // Dismissing then empties the strip.
  EXPECT_EQ(main.ErrorMessage(), "Failed to import from YNAB: bad archive");
  main.DismissErrorCommand()->Execute();
  EXPECT_TRUE(main.ErrorMessage().isEmpty());
}

TEST_F(MainViewModelTest, UndoAndRedoGoToTheHistoryScreenAndDoNothingWithoutIt) {
  MainViewModel& main = Main();
  // With no handlers set yet, both calls simply complete and do not throw.
  WaitFor(main.UndoAsync());
  WaitFor(main.RedoAsync());
  std::vector<QString> asked;
  // The lambda is a coroutine that uses its capture, so its closure must live until the task ends.
  // Storing it in the screens object keeps it alive during the call.
  shell_->screens->TryUndo = [&asked]() -> QCoro::Task<bool> {
    asked.push_back(QStringLiteral("undo"));
    co_return false;
  };
  shell_->screens->TryRedo = [&asked]() -> QCoro::Task<bool> {
    // The co_return below is not reached, but it makes the lambda a coroutine. The exception is
    // therefore kept in the task and thrown when RedoAsync awaits it, not at the call itself.
    throw InvalidStateError(QStringLiteral("No commits to redo"));
    co_return false;
  };
  WaitFor(main.UndoAsync());
  EXPECT_EQ(asked, std::vector<QString>{"undo"});
  EXPECT_THROW(WaitFor(main.RedoAsync()), InvalidStateError)
      << "a failure reaches the caller (the error strip from a key)";
}

}  // namespace main_view_model_test
}  // namespace quintavel::testing
