/*
 * Runs the git history service against a real repository in a journal folder and checks where
 * undo, redo and restore leave the branch, the redo tags and the files. A test opens the
 * repository first, directly or through MakeABC, then builds commits and moves among them with the
 * service's asynchronous calls, each waited for before the next. Undo and restore tag what they
 * leave behind, redo consumes those tags, and a new commit clears them, so the order of calls
 * within a test decides what each later check can expect. Later tests cover edits not yet
 * committed, the paged history list, the per-file texts of a commit, and moves refused or broken
 * off by a conflict or a failing write.
 */
#include <QFileInfo>
#include <QProcess>
#include <ostream>

#include "GitServiceFixture.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Persistence/CrashScenario.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace history_test {

// Holds the shas that MakeABC records. A test that builds another history assigns the members
// itself, and may give them another meaning.
class HistoryTest : public GitServiceFixture {
 protected:
  // History A, B, C on "main.journal", with "b.journal" added by B and dropped by C.
  void MakeABC() {
    Initialize();
    a_ = CommitFile("main.journal", "A\n", "A");
    // CommitFile takes in whatever the folder holds, so b.journal goes into B although the call
    // names main.journal, and its removal below goes into C in the same way.
    WriteJournalFile("b.journal", "b\n");
    b_ = CommitFile("main.journal", "B\n", "B");
    QFile::remove(Journal("b.journal"));
    c_ = CommitFile("main.journal", "C\n", "C");
  }

  // Gives paths in the form in which the moves report changed files. The order is kept, so callers
  // list the names sorted, as the service returns them.
  QStringList Full(const QStringList& relative) {
    QStringList full;
    for (const QString& path : relative) full << Journal(path);
    return full;
  }

  // Adds `count` commits on "main" through git fast-import, a minute apart, and checks them out.
  void AddCommits(int count, int first_number) {
    // The commits are written as one stream for a single git process, instead of running git for
    // each of the 250 commits.
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
      const QByteArray number = QByteArray::number(first_number + i);
      // Times grow with the commit number, also across calls: number 250 lies 15000 seconds after
      // the base and number 251, the first of a second batch, 15060.
      const QByteArray when = QByteArray::number(1767225600 + 60LL * (first_number + i)) + " +0000";
      const QByteArray message = "Commit " + number;
      const QByteArray content = "commit " + number + "\n";
      // The number after "data" must be the exact byte count of what follows: "Commit 12" is
      // announced as 9. A wrong count would make git read part of the message as commands.
      stream += "commit refs/heads/main\nauthor T <t@example.invalid> " + when +
                "\ncommitter T <t@example.invalid> " + when + "\ndata " +
                QByteArray::number(message.size()) + "\n" + message + "\n";
      // Commits within a stream follow one another on their own, so the parent is named just for
      // the first commit of a later batch. The ^0 is needed because fast-import does not let a
      // branch start from itself by plain name. With first_number 1 the branch has no commit yet
      // and the line must be absent.
      if (i == 0 && first_number > 1) stream += "from refs/heads/main^0\n";
      stream += "M 100644 inline main.journal\ndata " + QByteArray::number(content.size()) + "\n" +
                content + "\n";
    }
    // Kept inside .git so that the stream file does not count as an untracked journal file and
    // slip into a later commit.
    WriteJournalFile(".git/stream", stream);
    QProcess git;
    git.setWorkingDirectory(Journal());
    git.setStandardInputFile(Journal(".git/stream"));
    git.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
    ASSERT_TRUE(git.waitForFinished(-1));
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
    // fast-import moves the branch but touches neither the index nor the files; without the reset
    // the folder would look edited against the new tip.
    Git({"reset", "-q", "--hard", "main"});
  }

  // Reduces a page to its messages. A failed call is recorded as a test failure and gives an empty
  // list, so Value() is not read from an error.
  QStringList Page(int skip, int take) {
    const auto page = WaitFor(service_->GetHistoryAsync(skip, take));
    EXPECT_TRUE(page.IsOk());
    QStringList messages;
    if (page.IsOk()) {
      for (const GitCommitInfo& commit : page.Value()) messages << commit.Message;
    }
    return messages;
  }

  // Both ends are included: Newest(250, 150) gives 101 messages, from "Commit 250" down to "Commit
  // 150".
  static QStringList Newest(int from, int to) {
    QStringList messages;
    for (int i = from; i >= to; --i) messages << QStringLiteral("Commit %1").arg(i);
    return messages;
  }

  QString a_, b_, c_;
};

TEST_F(HistoryTest, PagesGoOnFromTheLastOneAndStartAgainWhenTheTipMoves) {
  Initialize();
  AddCommits(250, 1);
  EXPECT_EQ(Page(0, 101), Newest(250, 150));
  // Skipping 100 starts at 250 - 100 = 150, so commit 150 closes the page before and opens this
  // one: the extra row of a 101-row page is read again.
  EXPECT_EQ(Page(100, 101), Newest(150, 50));
  // Fifty commits are left, so the page comes back short; the next call skips all 250 and gets an
  // empty page, not an error.
  EXPECT_EQ(Page(200, 101), Newest(50, 1));
  EXPECT_EQ(Page(250, 101), QStringList());
  // Back to an earlier page, and a page that skips ahead.
  EXPECT_EQ(Page(3, 2), Newest(247, 246));
  // Skips ahead from the position the previous page reached: 250 - 240 = 10, so the page runs from
  // 10 to 6.
  EXPECT_EQ(Page(240, 5), Newest(10, 6));

  // A new tip: the next page is counted from it, not from the old walk.
  EXPECT_EQ(Page(0, 2), Newest(250, 249));
  AddCommits(3, 251);
  // The tip is now 253, so skipping two gives 251. Going on with the walk from 250 would give 248.
  EXPECT_EQ(Page(2, 3), Newest(251, 249));
  // An undo moves the tip back as well, from 253 to 251, and paging has to notice that just as it
  // notices new commits.
  ASSERT_TRUE(WaitFor(service_->UndoAsync(2)).IsOk());
  EXPECT_EQ(Page(0, 2), Newest(251, 250));
  EXPECT_EQ(Page(2, 2), Newest(249, 248));
}

TEST_F(HistoryTest, ASingleCommitCannotBeUndone) {
  Initialize();
  CommitFile("main.journal", "A\n", "A");
  EXPECT_FALSE(service_->CanUndo());
  // The first commit has no parent to move to, so the call reports an error instead of succeeding
  // with no changed files.
  EXPECT_EQ(WaitFor(service_->UndoAsync(1)).Error(),
            (Error{ErrorCode::GitService::Undo, "No commits to undo"}));
}

TEST_F(HistoryTest, UndoWalksBackToTheFirstCommitLeavingRedoTagsAndRedoWalksForward) {
  MakeABC();
  ASSERT_TRUE(service_->CanUndo());

  // Five steps are asked for and two exist; the undo stops at the first commit and still succeeds.
  const Result<QStringList> undone = WaitFor(service_->UndoAsync(5));
  ASSERT_TRUE(undone.IsOk()) << undone.Error().Message.toStdString();
  EXPECT_EQ(HeadSha(), a_);
  // Each commit stepped over gets its own tag, listed with the former tip first. One redo step
  // then takes b_, the nearest to HEAD.
  EXPECT_EQ(RedoTagTargets(), QStringList({c_, b_}));
  // The list compares the two ends of the move. B's b.journal is in neither C nor A, so it is not
  // reported.
  EXPECT_EQ(undone.Value(), Full({"main.journal"}));
  EXPECT_EQ(ReadJournalFile("main.journal"), "A\n");
  EXPECT_FALSE(service_->CanUndo());
  EXPECT_TRUE(service_->CanRedo());

  const Result<QStringList> first = WaitFor(service_->RedoAsync(1));
  ASSERT_TRUE(first.IsOk()) << first.Error().Message.toStdString();
  EXPECT_EQ(HeadSha(), b_);
  EXPECT_EQ(RedoTagTargets(), QStringList({c_}));
  // Stepping from A to B brings b.journal back, so now it is listed. The step to C lists it again
  // because that step deletes it: callers must expect paths that no longer exist.
  EXPECT_EQ(first.Value(), Full({"b.journal", "main.journal"}));
  EXPECT_EQ(ReadJournalFile("b.journal"), "b\n");

  const Result<QStringList> second = WaitFor(service_->RedoAsync(1));
  ASSERT_TRUE(second.IsOk());
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(second.Value(), Full({"b.journal", "main.journal"}));
  EXPECT_FALSE(QFileInfo::exists(Journal("b.journal")));
  EXPECT_FALSE(service_->CanRedo());
  EXPECT_EQ(WaitFor(service_->RedoAsync(1)).Error(),
            (Error{ErrorCode::GitService::Redo, "No commits to redo"}));
  // Moves shift the branch among existing commits and create none when there is nothing
  // uncommitted.
  EXPECT_EQ(CommitCount(), 3);
  Git({"fsck", "--strict"});
}

TEST_F(HistoryTest, RedoOfSeveralStepsUsesTheMostRecentTagsAndGoesToTheFurthest) {
  MakeABC();
  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());
  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());
  // Two single undos leave the same tags as one undo of two steps, so redo does not depend on how
  // the commits were undone.
  EXPECT_EQ(RedoTagTargets(), QStringList({c_, b_}));

  ASSERT_TRUE(WaitFor(service_->RedoAsync(2)).IsOk());
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_TRUE(RedoTagTargets().isEmpty());
}

TEST_F(HistoryTest, ANewCommitAfterAnUndoClearsTheRedoTags) {
  MakeABC();
  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());
  CommitFile("main.journal", "D\n", "D");
  EXPECT_FALSE(service_->CanRedo());
  EXPECT_TRUE(RedoTagTargets().isEmpty());
  // D sits on B, and C has left the branch. A redo to C would now drop D, which is why the tags
  // have to go.
  EXPECT_EQ(LogMessages(), QStringList({"D", "B", "A"}));
}

TEST_F(HistoryTest, RestoreThenRedoReturnsToTheTip) {
  MakeABC();
  const Result<QStringList> restored = WaitFor(service_->RestoreToCommitAsync(a_));
  ASSERT_TRUE(restored.IsOk()) << restored.Error().Message.toStdString();
  EXPECT_EQ(restored.Value(), Full({"main.journal"}));
  EXPECT_EQ(HeadSha(), a_);
  EXPECT_EQ(ReadJournalFile("main.journal"), "A\n");
  // Restore tags just the tip it left, not the commits between, so a single redo below jumps from
  // A straight to C. Undoing the same distance would have left two tags.
  EXPECT_EQ(RedoTagTargets(), QStringList({c_}));

  ASSERT_TRUE(WaitFor(service_->RedoAsync(1)).IsOk());
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(ReadJournalFile("main.journal"), "C\n");
}

TEST_F(HistoryTest, RestoreToAnUnknownCommitFails) {
  MakeABC();
  // Forty hex digits make a well-formed sha, so this reaches the lookup of the commit instead of
  // failing on the format.
  EXPECT_EQ(WaitFor(service_->RestoreToCommitAsync(QString(40, 'e'))).Error(),
            (Error{ErrorCode::GitService::Restore, "Commit not found"}));
  EXPECT_EQ(HeadSha(), c_);
}

TEST_F(HistoryTest, UndoFollowsTheFirstParentOfAMergeCommit) {
  Initialize();
  a_ = CommitFile("main.journal", "A\n", "A");
  Git({"checkout", "-q", "-b", "side"});
  WriteJournalFile("side.journal", "side\n");
  Git({"add", "-A"});
  Git({"commit", "-q", "-m", "Side"});
  Git({"checkout", "-q", "main"});
  b_ = CommitFile("main.journal", "B\n", "B");
  Git({"merge", "-q", "--no-ff", "-m", "Merge side", "side"});

  ASSERT_TRUE(WaitFor(service_->UndoAsync(1)).IsOk());
  // The merge has two parents, B first and Side second. Undo goes to B, the state main had before
  // the merge, and side.journal leaves the folder with it.
  EXPECT_EQ(HeadSha(), b_);
  EXPECT_FALSE(QFileInfo::exists(Journal("side.journal")));
}

// Whatever the folder holds beyond HEAD (a journal edited outside the program or after a failed
// automatic commit, the configuration, a new file) is committed before the branch moves: carried
// over, it would leave the folder disagreeing with the commit reached, and the next commit would
// put back what was undone. The move then takes back that commit, and redo returns to it.
struct UncommittedCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  bool pending_marker;  // the automatic commit was still to come
  // The subject expected on the commit made before the move. With pending_marker set it is also
  // what the marker file holds; without a marker the service uses "Update journal".
  const char* message;
};

// GoogleTest finds this by the argument's namespace and prints the case by name instead of as raw
// bytes.
void PrintTo(const UncommittedCase& c, std::ostream* out) { *out << c.name; }

class UncommittedMoveTest : public HistoryTest,
                            public ::testing::WithParamInterface<UncommittedCase> {
 protected:
  // Untracked files are asked for explicitly, so a git configuration that hides them cannot make a
  // folder with leftovers look clean.
  bool StatusClean() { return Git({"status", "--porcelain", "--untracked-files=all"}).isEmpty(); }
};

TEST_P(UncommittedMoveTest, TheEditIsCommittedBeforeUndoRestoreAndRedo) {
  const UncommittedCase& c = GetParam();
  MakeABC();
  WriteJournalFile("main.journal", "D\n");
  WriteJournalFile("quintavel.json", "{\"remotes\":[1]}");
  if (c.pending_marker) WriteJournalFile(".git/quintavel-pending-commit", c.message);

  const Result<QStringList> undone = WaitFor(service_->UndoAsync(1));

  ASSERT_TRUE(undone.IsOk()) << undone.Error().Message.toStdString();
  // The edit first becomes a fourth commit on top of C, and the one undo step takes back that
  // commit. Without it, the same step would have ended at B.
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(ReadJournalFile("main.journal"), "C\n");
  EXPECT_FALSE(QFileInfo::exists(Journal("quintavel.json")));
  EXPECT_TRUE(StatusClean());
  ASSERT_EQ(RedoTagTargets().size(), 1);
  const QString edited = RedoTagTargets()[0];
  EXPECT_EQ(Git({"log", "-1", "--format=%s", edited}), c.message);
  EXPECT_EQ(Git({"rev-parse", edited + "^"}), c_);
  // The marker is gone once its commit is made; it announces a commit still to come.
  EXPECT_FALSE(QFileInfo::exists(Journal(".git/quintavel-pending-commit")));

  // The next commit records nothing of the undone edit.
  CommitFile("main.journal", "E\n", "E");
  EXPECT_EQ(Git({"ls-tree", "--name-only", "HEAD"}), "main.journal");

  // Restore does the same.
  WriteJournalFile("main.journal", "F\n");
  // The commit of E above cleared the earlier redo tag, so the single tag found after this restore
  // points to the commit of F.
  ASSERT_TRUE(WaitFor(service_->RestoreToCommitAsync(a_)).IsOk());
  EXPECT_EQ(ReadJournalFile("main.journal"), "A\n");
  EXPECT_TRUE(StatusClean());
  ASSERT_EQ(RedoTagTargets().size(), 1);
  EXPECT_EQ(Git({"show", RedoTagTargets()[0] + ":main.journal"}), "F");

  // Redo commits the edit too, which, like any new commit, ends what could be redone.
  WriteJournalFile("main.journal", "G\n");
  // The restore left a tag, so a redo was possible until now. Committing G first clears it, and
  // the call ends in an error although it has added a commit: HEAD holds G afterwards.
  EXPECT_EQ(WaitFor(service_->RedoAsync(1)).Error(),
            (Error{ErrorCode::GitService::Redo, "No commits to redo"}));
  EXPECT_EQ(ReadJournalFile("main.journal"), "G\n");
  EXPECT_EQ(Git({"show", "HEAD:main.journal"}), "G");
  EXPECT_TRUE(StatusClean());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UncommittedMoveTest,
    ::testing::Values(UncommittedCase{"EditedOutsideTheProgram", false, "Update journal"},
                      UncommittedCase{"AutomaticCommitPending", true, "Edit record: D"}),
    [](const ::testing::TestParamInfo<UncommittedCase>& info) { return info.param.name; });

// Without a commit author (the settings cannot be read) the uncommitted edit cannot be committed:
// the move is refused and nothing changes.
TEST_F(HistoryTest, AMoveThatCannotCommitTheEditFirstChangesNothing) {
  MakeABC();
  WriteJournalFile("main.journal", "D\n");
  settings_->fail = true;

  EXPECT_FALSE(WaitFor(service_->UndoAsync(1)).IsOk());

  // HEAD still at C shows that no commit was made, and the folder keeps the D text, so the user's
  // edit is neither lost nor recorded.
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(ReadJournalFile("main.journal"), "D\n");
  EXPECT_TRUE(RedoTagTargets().isEmpty());
}

// A journal edit whose automatic commit has not run yet is committed before the branch moves, so
// undo takes back that edit instead of silently dropping it.
TEST_F(HistoryTest, UndoCommitsAPendingJournalEditFirst) {
  MakeABC();
  WriteJournalFile("main.journal", "D\n");
  WriteJournalFile(".git/quintavel-pending-commit", "Add record: D");

  const Result<QStringList> undone = WaitFor(service_->UndoAsync(1));

  ASSERT_TRUE(undone.IsOk()) << undone.Error().Message.toStdString();
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(ReadJournalFile("main.journal"), "C\n");
  // The undone edit stays reachable through the tag on its commit, which carries the marker's text
  // as its subject.
  ASSERT_EQ(RedoTagTargets().size(), 1);
  EXPECT_EQ(Git({"log", "-1", "--format=%s", RedoTagTargets()[0]}), "Add record: D");
}

TEST_F(HistoryTest, HistoryPagesNewestFirstWithOneCurrentEntry) {
  Initialize();
  for (int i = 0; i < 150; ++i) {
    CommitFile("main.journal", QByteArray::number(i), QString("Commit %1").arg(i));
  }
  const QString tip = HeadSha();

  const Result<std::vector<GitCommitInfo>> first = WaitFor(service_->GetHistoryAsync(0, 101));
  const Result<std::vector<GitCommitInfo>> second = WaitFor(service_->GetHistoryAsync(101, 101));

  ASSERT_TRUE(first.IsOk() && second.IsOk());
  ASSERT_EQ(first.Value().size(), 101u);
  // 150 commits less the 101 skipped leaves 49.
  EXPECT_EQ(second.Value().size(), 49u);
  int current = 0;
  for (const GitCommitInfo& info : first.Value()) current += info.IsCurrent ? 1 : 0;
  EXPECT_EQ(current, 1);
  EXPECT_EQ(first.Value().front().Sha, tip);
  EXPECT_TRUE(first.Value().front().IsCurrent);
  // A set drops repeated shas, so reaching 150 from 101 + 49 entries proves that the pages neither
  // overlap nor leave a gap.
  QSet<QString> all;
  for (const auto& page : {first.Value(), second.Value()}) {
    for (const GitCommitInfo& info : page) all.insert(info.Sha);
  }
  EXPECT_EQ(all.size(), 150);
}

TEST_F(HistoryTest, HistoryEntryCarriesSummaryAuthorAndTime) {
  Initialize();
  settings_->user_name = "Ada";
  CommitFile("main.journal", "A\n", "Import bank file\n\nthree records\nmore");
  WriteJournalFile("main.journal", "B\n");
  ASSERT_TRUE(WaitFor(service_->CommitAsync("First line\nsecond line")).IsOk());

  const auto history = WaitFor(service_->GetHistoryAsync(0, 10)).Value();
  ASSERT_EQ(history.size(), 2u);
  // The list shows the first paragraph of a message on one line: a single line break becomes a
  // space, while a blank line ends the text, as with "Import bank file".
  EXPECT_EQ(history[0].Message, "First line second line");
  EXPECT_EQ(history[1].Message, "Import bank file");
  EXPECT_EQ(history[0].Author, "Ada");
  EXPECT_EQ(history[0].Sha, HeadSha());
  EXPECT_FALSE(history[1].IsCurrent);
  const QString git_time = Git({"log", "-1", "--format=%aI"});
  // Compares the date and time to the second, then the offset, such as +02:00, from the end.
  // Anything the round-trip text has between them, which git does not print, is left out.
  EXPECT_EQ(history[0].Timestamp.ToRoundTripString().left(19), git_time.left(19));
  EXPECT_EQ(history[0].Timestamp.ToRoundTripString().right(6), git_time.right(6));
}

TEST_F(HistoryTest, HistoryOfABranchWithoutCommitsIsEmpty) {
  Initialize();
  // Before the first commit HEAD names a branch that does not exist yet. That is an ordinary state
  // for a new journal, so it must give an empty list and not an error.
  const auto history = WaitFor(service_->GetHistoryAsync(0, 10));
  ASSERT_TRUE(history.IsOk());
  EXPECT_TRUE(history.Value().empty());
}

TEST_F(HistoryTest, CommitChangesGiveTextsBeforeAndAfter) {
  Initialize();
  // The size is passed because the data holds zero bytes: read as a C string it would end after 8
  // of its 16 bytes. The second version differs in its last byte, so the file counts as changed.
  WriteJournalFile("logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  WriteJournalFile("old.journal", "old\n");
  const QString first = CommitFile("main.journal", "one\n", "First");
  QFile::remove(Journal("old.journal"));
  WriteJournalFile("logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDX", 16));
  // The byte-order mark is not part of the text.
  WriteJournalFile("bom.journal",
                   "\xef\xbb\xbf"
                   "ab");
  const QString second = CommitFile("main.journal", "two\n", "Second");

  const auto initial = WaitFor(service_->GetCommitChangesAsync(first));
  ASSERT_TRUE(initial.IsOk()) << initial.Error().Message.toStdString();
  // The first commit has no parent, so its files all count as added and have no text before.
  // Entries come sorted by path.
  EXPECT_EQ(initial.Value(),
            (std::vector<CommitFileChange>{{"logo.png", std::nullopt, std::nullopt},
                                           {"main.journal", std::nullopt, "one\n"},
                                           {"old.journal", std::nullopt, "old\n"}}));

  const auto changes = WaitFor(service_->GetCommitChangesAsync(second));
  ASSERT_TRUE(changes.IsOk());
  // A missing text before means added and a missing text after means deleted. Both missing, as for
  // logo.png, means the content is not text, not that the file is absent.
  EXPECT_EQ(changes.Value(),
            (std::vector<CommitFileChange>{{"bom.journal", std::nullopt, "ab"},
                                           {"logo.png", std::nullopt, std::nullopt},
                                           {"main.journal", "one\n", "two\n"},
                                           {"old.journal", "old\n", std::nullopt}}));

  EXPECT_EQ(WaitFor(service_->GetCommitChangesAsync(QString(40, 'e'))).Error(),
            (Error{ErrorCode::GitService::GetCommitChanges, "Commit not found"}));
}

TEST_F(HistoryTest, UndoIsRefusedWhileMergeConflictsRemain) {
  MakeABC();
  // Branching from A makes X and the later commits change the same line of main.journal, which
  // guarantees the conflict.
  Git({"checkout", "-q", "-b", "other", a_});
  WriteJournalFile("main.journal", "X\n");
  Git({"commit", "-q", "-am", "X"});
  Git({"checkout", "-q", "main"});
  // git merge exits with an error on a conflict, which is the outcome wanted here. HEAD stays at C
  // with the merge unfinished.
  Git({"merge", "other"}, /*may_fail=*/true);

  const Result<QStringList> result = WaitFor(service_->UndoAsync(1));

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::GitService::Undo);
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_TRUE(RedoTagTargets().isEmpty());
}

// A write that fails (a full disk, a file that cannot be replaced) at any point of a move leaves
// every file, HEAD and the redo tags as they were; a disk that stays broken keeps the undo log,
// and the next load puts everything back from it.
TEST_F(HistoryTest, AMoveThatFailsPartWayLeavesEverythingAsItWas) {
  MakeABC();
  WriteJournalFile("c.journal", "c\n");
  // From here on c_ names the tip D, not C. D also adds c.journal, so undoing to A has to delete a
  // file as well as rewrite one.
  c_ = CommitFile("main.journal", "D\n", "D");
  const QMap<QString, QByteArray> before = JournalBytes(Journal());
  int writes = 0;
  // Each round fails one write later than the last. If the move makes 5 writes, rounds 1 to 5 fail
  // and round 6 succeeds with 5 writes seen. Starting again without rebuilding works just because
  // a failed round must have put everything back.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    WriteFaults::Arm(WriteFaults::Kind::Fail, nth);
    const Result<QStringList> undone = WaitFor(service_->UndoAsync(3));
    const int seen = WriteFaults::WritesSeen();
    WriteFaults::Disarm();
    if (undone.IsOk()) {
      // Every write point failed once: the last run went through.
      writes = seen;
      // Guards against an empty pass: at least three write points must have failed before the move
      // went through.
      EXPECT_GT(nth, 3);
      EXPECT_EQ(HeadSha(), a_);
      break;
    }
    EXPECT_TRUE(undone.Error().Message.contains("Nothing was changed")) << seen;
    EXPECT_EQ(JournalBytes(Journal()), before);
    EXPECT_EQ(HeadSha(), c_);
    EXPECT_TRUE(RedoTagTargets().isEmpty());
    EXPECT_EQ(Git({"status", "--porcelain", "--untracked-files=all"}), QString());
    EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(Journal())));
  }
  // Returns to D, so the next undo starts from the same state and its write count matches the one
  // just measured.
  ASSERT_TRUE(WaitFor(service_->RedoAsync(3)).IsOk());
  ASSERT_EQ(JournalBytes(Journal()), before);

  // From the branch's move on (the last write), putting the files back fails too.
  WriteFaults::Arm(WriteFaults::Kind::FailFrom, writes);
  const Result<QStringList> undone = WaitFor(service_->UndoAsync(3));
  WriteFaults::Disarm();
  ASSERT_FALSE(undone.IsOk());
  EXPECT_TRUE(undone.Error().Message.contains("next opened"))
      << undone.Error().Message.toStdString();
  // While the undo log waits, a further move is refused; it would start from a half-changed
  // folder.
  EXPECT_FALSE(WaitFor(service_->UndoAsync(1)).IsOk());
  // Stands in for the next load of the journal. It runs with the faults disarmed, so this time the
  // log can be played back in full, files and branch alike.
  JournalIntent::Recover(Journal());
  EXPECT_EQ(JournalBytes(Journal()), before);
  EXPECT_EQ(HeadSha(), c_);
  EXPECT_EQ(Git({"status", "--porcelain", "--untracked-files=all"}), QString());
}

}  // namespace history_test
}  // namespace quintavel::testing
