#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "Common/Bus/Events.h"
#include "GitServiceFixture.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace git_service_test {

constexpr char kPending[] = ".git/quintavel-pending-commit";

class GitServiceTest : public GitServiceFixture {
 protected:
  // A repository made by the git command line with one commit, as an earlier run would leave.
  void MakeExistingRepository() {
    Git({"init", "-q", "-b", "main"});
    WriteJournalFile("main.journal", "2024-01-01 Opening\n");
    Git({"add", "-A"});
    Git({"commit", "-q", "-m", "First"});
  }
};

TEST_F(GitServiceTest, InitializeCreatesAValidRepositoryOnMainWithoutACommit) {
  WriteJournalFile("main.journal", "2024-01-01 Opening\n");
  Initialize();

  EXPECT_EQ(Git({"symbolic-ref", "HEAD"}), "refs/heads/main");
  EXPECT_TRUE(QFileInfo(Journal(".git/objects/pack")).isDir());
  EXPECT_EQ(CommitCount(), 0);
  EXPECT_EQ(service_->CurrentBranch(), std::optional<QString>("main"));
  EXPECT_FALSE(service_->CanUndo());
  EXPECT_FALSE(service_->CanRedo());
  Git({"fsck", "--strict"});
}

TEST_F(GitServiceTest, CommitsAreValidForGitWithAuthorQuintavelWhenNoUserNameIsSet) {
  Initialize();
  CommitFile("main.journal", "one\n", "Add record: Grocer");
  settings_->user_name = "   ";
  CommitFile("main.journal", "two\n", "Update record: Grocer");

  EXPECT_EQ(LogMessages(), QStringList({"Update record: Grocer", "Add record: Grocer"}));
  EXPECT_EQ(Git({"log", "--format=%an|%cn"}), "Quintavel|Quintavel\nQuintavel|Quintavel");
  EXPECT_EQ(Git({"log", "-1", "--format=%ae"}), GitService::kSignatureEmail);
  Git({"fsck", "--strict"});
}

TEST_F(GitServiceTest, CommitUsesTheSettingsUserNameReadAtEachCommit) {
  Initialize();
  settings_->user_name = "Ada Lovelace";
  CommitFile("main.journal", "one\n", "First");
  EXPECT_EQ(Git({"log", "-1", "--format=%an|%cn"}), "Ada Lovelace|Ada Lovelace");
}

TEST_F(GitServiceTest, CommitMessageIsTrimmedAndBlankBecomesUpdateJournal) {
  Initialize();
  CommitFile("a.journal", "a\n", "   ");
  CommitFile("a.journal", "b\n", "  Edit payee \n");
  CommitFile("a.journal", "c\n", QString());
  EXPECT_EQ(LogMessages(), QStringList({"Update journal", "Edit payee", "Update journal"}));
  // Stored as given: no trailing line break added.
  EXPECT_EQ(Git({"cat-file", "commit", "HEAD~1"}).section('\n', -1), "Edit payee");
}

// A journal operation still writing its files (its undo log is there) is never committed half
// done; once it is whole the next commit takes its files.
TEST_F(GitServiceTest, NoCommitIsMadeWhileAJournalOperationIsWriting) {
  Initialize();
  CommitFile("a.journal", "a\n", "A");
  WriteJournalFile("a.journal", "half\n");
  WriteJournalFile(".git/quintavel-intent", "quintavel-intent 1\n");

  const Result<> during = WaitFor(service_->CommitAsync("Half"));
  ASSERT_TRUE(QFile::remove(Journal(".git/quintavel-intent")));
  WriteJournalFile("a.journal", "whole\n");
  const Result<> after = WaitFor(service_->CommitAsync("Whole"));

  EXPECT_FALSE(during.IsOk());
  EXPECT_TRUE(after.IsOk());
  EXPECT_EQ(LogMessages(), QStringList({"Whole", "A"}));
  EXPECT_EQ(Git({"show", "HEAD:a.journal"}), "whole");
}

TEST_F(GitServiceTest, CommitWithoutChangesMakesNoCommitAndKeepsRedoTags) {
  Initialize();
  CommitFile("a.journal", "a\n", "A");
  CommitFile("a.journal", "b\n", "B");
  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());

  const Result<> result = WaitFor(service_->CommitAsync("Nothing"));

  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(CommitCount(), 1);
  EXPECT_TRUE(service_->CanRedo());
}

TEST_F(GitServiceTest, CommitStagesNewChangedAndDeletedFilesButNotIgnoredOnes) {
  Initialize();
  WriteJournalFile(".gitignore", "*.tmp\n");
  WriteJournalFile("2023.journal", "old\n");
  CommitFile("main.journal", "main\n", "First");
  QFile::remove(Journal("2023.journal"));
  WriteJournalFile("sub/2024.journal", "new\n");
  WriteJournalFile("scratch.tmp", "ignored\n");
  CommitFile("main.journal", "main changed\n", "Second");

  EXPECT_EQ(Git({"show", "--name-status", "--format=", "HEAD"}),
            "D\t2023.journal\nM\tmain.journal\nA\tsub/2024.journal");
  EXPECT_EQ(Git({"status", "--porcelain"}), "");
}

// Staging looks at the files whose stat changed: rewrites of the same size within the same
// second (one edit after another, each committed) must each reach their commit, and git must
// find the index it leaves in step with the folder.
TEST_F(GitServiceTest, QuickRewritesOfTheSameSizeAreEachCommitted) {
  Initialize();
  WriteJournalFile("includes/2024.journal", "2024-01-01 A\n");
  CommitFile("main.journal", "include includes/2024.journal\n", "First");
  for (const char* text : {"2024-01-01 B\n", "2024-01-01 C\n", "2024-01-01 D\n"}) {
    WriteJournalFile("includes/2024.journal", text);
    ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Edit"))).IsOk());
    EXPECT_EQ(Git({"show", "HEAD:includes/2024.journal"}) + "\n", QString::fromLatin1(text));
    EXPECT_EQ(Git({"status", "--porcelain"}), "");
    EXPECT_EQ(Git({"diff", "--cached", "--name-only", "HEAD"}), "");
  }
  EXPECT_EQ(CommitCount(), 4);
}

// A file larger than the journal reads (the load refuses it) is taken by no commit, the one at
// start-up included; the others are. The file is sparse: it takes no room on the disk.
TEST_F(GitServiceTest, AFileTheJournalRefusesForItsSizeIsNotCommitted) {
  Initialize();
  CommitFile("main.journal", "main\n", "First");
  WriteJournalFile("big.journal", "");
  {
    QFile big(Journal("big.journal"));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    ASSERT_TRUE(big.resize(JournalFileWalker::kMaxFileBytes + (qint64{1} << 29)));
  }
  WriteJournalFile("main.journal", "main changed\n");

  Initialize();

  EXPECT_EQ(LogMessages().front(), "Update journal");
  EXPECT_EQ(Git({"show", "--name-status", "--format=", "HEAD"}), "M\tmain.journal");
  EXPECT_EQ(QFileInfo(Journal("big.journal")).size(),
            JournalFileWalker::kMaxFileBytes + (qint64{1} << 29));
}

TEST_F(GitServiceTest, CommitFailsWithTheSettingsErrorWhenSettingsCannotBeRead) {
  Initialize();
  settings_->fail = true;
  WriteJournalFile("a.journal", "a\n");
  const Result<> result = WaitFor(service_->CommitAsync("A"));
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error(),
            (Error{ErrorCode::GitService::Commit, "Settings file is not valid JSON"}));
  EXPECT_EQ(CommitCount(), 0);
}

// Existing repository at load: what the closing commit of InitializeAsync makes.
struct PendingCase {
  const char* name;
  bool change_files;
  std::optional<QByteArray> pending;
  QStringList expected_messages;
};

void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }

class InitializePendingTest : public GitServiceTest,
                              public ::testing::WithParamInterface<PendingCase> {};

TEST_P(InitializePendingTest, CommitsWhatChangedWithThePendingMessage) {
  const PendingCase& c = GetParam();
  MakeExistingRepository();
  if (c.change_files) WriteJournalFile("main.journal", "2024-01-01 Opening\n2024-02-01 Rent\n");
  if (c.pending) WriteJournalFile(kPending, *c.pending);

  Initialize();

  EXPECT_EQ(LogMessages(), c.expected_messages);
  EXPECT_FALSE(QFileInfo::exists(Journal(kPending)));
  EXPECT_EQ(Git({"status", "--porcelain"}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitializePendingTest,
    ::testing::Values(
        PendingCase{"ChangedWithPendingFile",
                    true,
                    QByteArray("Add record: Rent"),
                    {"Add record: Rent", "First"}},
        PendingCase{"UnchangedWithPendingFile", false, QByteArray("Add record: Rent"), {"First"}},
        PendingCase{"ChangedWithoutPendingFile", true, std::nullopt, {"Update journal", "First"}}),
    [](const auto& info) { return std::string(info.param.name); });

// git's index lock, left behind by a program killed while it wrote the index, would stop every
// commit: opening the repository clears it. One that a live process holds open (git itself, say)
// is that process's and stays.
TEST_F(GitServiceTest, OpeningClearsAnAbandonedIndexLockButNotOneAProcessHoldsOpen) {
  MakeExistingRepository();
  WriteJournalFile("main.journal", "2024-01-01 Opening\n2024-01-02 Edited\n");
  WriteJournalFile(".git/index.lock", "held");
  {
    QFile held(Journal(".git/index.lock"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    Initialize();
    EXPECT_EQ(ReadJournalFile(".git/index.lock"), "held");
    EXPECT_EQ(CommitCount(), 1);
  }

  Initialize();

  EXPECT_FALSE(QFileInfo::exists(Journal(".git/index.lock")));
  EXPECT_EQ(CommitCount(), 2);
  Git({"fsck", "--strict"});
}

TEST_F(GitServiceTest, InitializeKeepsTheHeadOfAnExistingRepository) {
  Git({"init", "-q", "-b", "master"});
  Initialize();
  EXPECT_EQ(Git({"symbolic-ref", "HEAD"}), "refs/heads/master");
  EXPECT_EQ(service_->CurrentBranch(), std::optional<QString>("master"));
}

TEST_F(GitServiceTest, InitializeRestoresAMissingPackFolder) {
  MakeExistingRepository();
  QDir(Journal(".git/objects/pack")).removeRecursively();
  Initialize();
  EXPECT_TRUE(QFileInfo(Journal(".git/objects/pack")).isDir());
  Git({"fsck"});
}

TEST_F(GitServiceTest, PendingFileStaysWhenTheClosingCommitFails) {
  MakeExistingRepository();
  WriteJournalFile("main.journal", "changed\n");
  WriteJournalFile(kPending, "Add record: Rent");
  settings_->fail = true;

  Initialize();

  EXPECT_EQ(CommitCount(), 1);
  EXPECT_EQ(ReadJournalFile(kPending), "Add record: Rent");
}

TEST_F(GitServiceTest, ABurstOfJournalChangesGivesOneCommitWithTheLastMessage) {
  Initialize();
  WriteJournalFile("main.journal", "one\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: One")));
  WriteJournalFile("main.journal", "two\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: Two")));
  WriteJournalFile("main.journal", "three\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: Three")));

  // The drain is posted, not run: the publisher did not wait for the commit.
  EXPECT_EQ(CommitCount(), 0);
  EXPECT_EQ(ReadJournalFile(kPending), "Add record: Three");

  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(Journal(kPending)); }));
  EXPECT_EQ(LogMessages(), QStringList({"Add record: Three"}));
}

// The waiting message is the program's own file: a link in its place is replaced, and the file
// it led to, outside the journal folder, is left as it was.
TEST_F(GitServiceTest, AWaitingMessageLinkedOutOfTheFolderIsReplacedNotWrittenThrough) {
  Initialize();
  const QString outside = Path(QStringLiteral("outside.txt"));
  {
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not the program's");
  }
  ASSERT_TRUE(QFile::link(outside, Journal(kPending)));
  WriteJournalFile("main.journal", "one\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: One")));

  EXPECT_FALSE(QFileInfo(Journal(kPending)).isSymLink());
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("not the program's"));
  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(Journal(kPending)); }));
  EXPECT_EQ(LogMessages(), QStringList({"Add record: One"}));
}

// A journal operation that starts before the announced change is committed (a save's second
// write) makes the commit wait; once it is whole, one commit takes both without a further change.
TEST_F(GitServiceTest, AnAutomaticCommitWaitsForAJournalOperationStillWriting) {
  Initialize();
  WriteJournalFile("main.journal", "record\n");
  WriteJournalFile(".git/quintavel-intent", "quintavel-intent 1\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: One")));
  DrainEvents();
  EXPECT_EQ(CommitCount(), 0);

  WriteJournalFile("main.journal", "record\ndeclaration\n");
  ASSERT_TRUE(QFile::remove(Journal(".git/quintavel-intent")));

  ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(Journal(kPending)); }));
  EXPECT_EQ(LogMessages(), QStringList({"Add record: One"}));
  EXPECT_EQ(Git({"show", "HEAD:main.journal"}), "record\ndeclaration");
}

// Letting go of the service while its automatic commit waits for a journal write neither
// blocks nor loses the change: the commit goes on, and the service goes away once it is done.
TEST_F(GitServiceTest, AServiceLetGoOfDuringAnAutomaticCommitFinishesItThenGoesAway) {
  Initialize();
  WriteJournalFile("main.journal", "record\n");
  WriteJournalFile(".git/quintavel-intent", "quintavel-intent 1\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: One")));
  DrainEvents();
  ASSERT_EQ(CommitCount(), 0);

  const std::weak_ptr<GitService> held = service_;
  service_.reset();
  EXPECT_FALSE(held.expired());

  WriteJournalFile("main.journal", "record\ndeclaration\n");
  ASSERT_TRUE(QFile::remove(Journal(".git/quintavel-intent")));
  ASSERT_TRUE(WaitUntil([&] { return held.expired(); }));
  EXPECT_EQ(LogMessages(), QStringList({"Add record: One"}));
  EXPECT_EQ(Git({"show", "HEAD:main.journal"}), "record\ndeclaration");
  EXPECT_FALSE(QFileInfo::exists(Journal(kPending)));
}

TEST_F(GitServiceTest, AJournalChangeBeforeAnyRepositoryIsOpenIsNotScheduled) {
  WriteJournalFile("main.journal", "one\n");
  WaitFor(bus_->PublishCore(JournalChangedEvent("Add record: One")));
  DrainEvents();
  EXPECT_FALSE(QFileInfo::exists(Journal(".git")));
}

TEST_F(GitServiceTest, AJournalChangeFromAPoolThreadIsCommittedBeforeThePublicationEnds) {
  Initialize();
  WriteJournalFile("main.journal", "one\n");
  bool published = false;
  QThread* thread = QThread::create([&] {
    // No synchronisation context here: the scheduler commits at once.
    auto task = bus_->PublishCore(JournalChangedEvent("Imported"));
    QCoro::waitFor(std::move(task));
    published = true;
  });
  thread->start();
  ASSERT_TRUE(WaitUntil([&] { return thread->isFinished(); }));
  delete thread;
  EXPECT_TRUE(published);
  EXPECT_EQ(LogMessages(), QStringList({"Imported"}));
  EXPECT_FALSE(QFileInfo::exists(Journal(kPending)));
}

TEST_F(GitServiceTest, OperationsWithoutARepositoryFailWithTheirCode) {
  using C = ErrorCode::GitService;
  const QString message = "Repository not initialized";
  EXPECT_EQ(WaitFor(service_->CommitAsync("x")).Error(), (Error{C::Commit, message}));
  EXPECT_EQ(WaitFor(service_->GetHistoryAsync(0, 10)).Error(), (Error{C::GetHistory, message}));
  EXPECT_EQ(WaitFor(service_->UndoAsync(1)).Error(), (Error{C::Undo, message}));
  EXPECT_EQ(WaitFor(service_->RedoAsync(1)).Error(), (Error{C::Redo, message}));
  EXPECT_EQ(WaitFor(service_->RestoreToCommitAsync("abc")).Error(), (Error{C::Restore, message}));
  EXPECT_EQ(WaitFor(service_->GetCommitChangesAsync("abc")).Error(),
            (Error{C::GetCommitChanges, message}));
  EXPECT_EQ(service_->CurrentBranch(), std::nullopt);
  EXPECT_FALSE(service_->CanUndo());
  EXPECT_FALSE(service_->CanRedo());
}

// Two branches that change the same line; `git merge` leaves main in the merge state.
class GitServiceMergeTest : public GitServiceTest {
 protected:
  void StartConflictingMerge() {
    MakeExistingRepository();
    Git({"checkout", "-q", "-b", "other"});
    WriteJournalFile("main.journal", "2024-01-01 Theirs\n");
    Git({"commit", "-q", "-am", "Theirs"});
    Git({"checkout", "-q", "main"});
    WriteJournalFile("main.journal", "2024-01-01 Ours\n");
    Git({"commit", "-q", "-am", "Ours"});
    Git({"merge", "other"}, /*may_fail=*/true);
    ASSERT_TRUE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  }
};

TEST_F(GitServiceMergeTest, CommitIsRefusedWhileConflictsRemain) {
  StartConflictingMerge();
  Initialize();  // its own closing commit is refused too

  const Result<> result = WaitFor(service_->CommitAsync("Merge"));

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::GitService::Commit);
  EXPECT_EQ(result.Error().Message, "Cannot commit while merge conflicts remain unresolved");
  EXPECT_EQ(LogMessages().first(), "Ours");
  EXPECT_TRUE(Git({"diff", "--name-only", "--diff-filter=U"}).contains("main.journal"));
}

TEST_F(GitServiceMergeTest, CommitAfterResolvingMakesAMergeCommitEvenWithHeadsTree) {
  StartConflictingMerge();
  Git({"checkout", "--ours", "main.journal"});
  Git({"add", "main.journal"});
  Initialize();  // commits the resolved merge

  EXPECT_EQ(Git({"log", "-1", "--format=%P"}).split(' ').size(), 2);
  EXPECT_FALSE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  EXPECT_EQ(Git({"rev-parse", "HEAD^{tree}"}), Git({"rev-parse", "HEAD^1^{tree}"}));
  Git({"fsck", "--strict"});
}

TEST(NativeLibGit2LoaderTest, CertificateIsAcceptedExactlyWhenTheTlsLayerFoundItValid) {
  for (const QString host : {"127.0.0.1", "github.com", ""}) {
    EXPECT_FALSE(NativeLibGit2Loader::CertificateCheck(nullptr, false, host));
    EXPECT_TRUE(NativeLibGit2Loader::CertificateCheck(nullptr, true, host));
  }
  EXPECT_LT(NativeLibGit2Loader::CertificateCheckCallback(nullptr, 0, "github.com", nullptr), 0);
  EXPECT_EQ(NativeLibGit2Loader::CertificateCheckCallback(nullptr, 1, "github.com", nullptr), 0);
}

TEST_F(GitServiceTest, ARepositoryMadeInsideTheJournalFolderIsLeftOutOfItsCommits) {
  Initialize();
  CommitFile("main.journal", "one\n", "First");
  QDir().mkpath(Journal("notes"));
  QProcess nested;
  nested.setWorkingDirectory(Journal("notes"));
  nested.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
  ASSERT_TRUE(nested.waitForFinished(-1));
  WriteJournalFile("notes/todo.txt", "call the bank\n");

  CommitFile("main.journal", "two\n", "Second");

  EXPECT_EQ(LogMessages(), QStringList({"Second", "First"}));
  EXPECT_EQ(Git({"ls-tree", "-r", "--name-only", "HEAD"}), "main.journal");
}

}  // namespace git_service_test
}  // namespace quintavel::testing
