// A merge the sync leaves open for its own resolution: no automatic commit ends it, and a start
// after the program quit in the middle of it undoes it cleanly.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "Common/Bus/Events.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace {

class SyncMergeStateTest : public GitServiceFixture {
 protected:
  // main and "other" change the same line of main.journal; the service begins the merge of
  // "other" the way a sync does and leaves it open.
  void BeginSyncMerge() {
    Git({"init", "-q", "-b", "main"});
    WriteJournalFile("main.journal", "2024-01-01 Opening\n");
    WriteJournalFile("notes.journal", "2024-01-02 Notes\n");
    Git({"add", "-A"});
    Git({"commit", "-q", "-m", "First"});
    Git({"checkout", "-q", "-b", "other"});
    WriteJournalFile("main.journal", "2024-01-01 Theirs\n");
    WriteJournalFile("added.journal", "2024-01-03 Added by them\n");
    Git({"add", "-A"});
    Git({"commit", "-q", "-m", "Theirs"});
    Git({"checkout", "-q", "main"});
    WriteJournalFile("main.journal", "2024-01-01 Ours\n");
    Git({"commit", "-q", "-am", "Ours"});
    Initialize();
    const Result<std::optional<PendingMerge>> merge =
        WaitFor(service_->BeginMergeAsync(QStringLiteral("other")));
    ASSERT_TRUE(merge.IsOk()) << merge.Error().Message.toStdString();
    ASSERT_TRUE(merge.Value().has_value());
    ASSERT_TRUE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  }
};

TEST_F(SyncMergeStateTest, AJournalEditWhileTheMergeWaitsIsNotCommittedOnItsOwn) {
  BeginSyncMerge();
  WriteJournalFile("notes.journal", "2024-01-02 Notes edited meanwhile\n");

  WaitFor(bus_->PublishCore(JournalChangedEvent(QStringLiteral("Edit notes"))));
  DrainEvents();

  EXPECT_EQ(LogMessages().first(), "Ours");
  EXPECT_TRUE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  // The message waits for the commit that takes the edit along.
  EXPECT_EQ(ReadJournalFile(".git/quintavel-pending-commit"), QByteArray("Edit notes"));
}

TEST_F(SyncMergeStateTest, AStartAfterQuittingDuringTheMergeUndoesItAndKeepsOtherEdits) {
  BeginSyncMerge();
  WriteJournalFile("notes.journal", "2024-01-02 Notes edited meanwhile\n");
  service_.reset();

  service_ = std::make_shared<GitService>(settings_, bus_);
  Initialize();

  EXPECT_FALSE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  EXPECT_FALSE(QFileInfo::exists(Journal(".git/quintavel-sync-merge")));
  EXPECT_EQ(ReadJournalFile("main.journal"), QByteArray("2024-01-01 Ours\n"));
  EXPECT_FALSE(QFileInfo::exists(Journal("added.journal")));
  EXPECT_EQ(ReadJournalFile("notes.journal"), QByteArray("2024-01-02 Notes edited meanwhile\n"));
  // The kept edit is committed on its own, with HEAD as the only parent.
  EXPECT_EQ(Git({"status", "--porcelain"}), QString());
  EXPECT_EQ(Git({"log", "-1", "--format=%P"}).split(' ').size(), 1);
  EXPECT_EQ(Git({"show", "HEAD:notes.journal"}),
            QStringLiteral("2024-01-02 Notes edited meanwhile"));
}

TEST_F(SyncMergeStateTest, AbortingTheMergeLeavesEditsOutsideItInPlace) {
  BeginSyncMerge();
  WriteJournalFile("notes.journal", "2024-01-02 Notes edited meanwhile\n");

  ASSERT_TRUE(WaitFor(service_->AbortMergeAsync()).IsOk());

  EXPECT_FALSE(QFileInfo::exists(Journal(".git/MERGE_HEAD")));
  EXPECT_EQ(ReadJournalFile("main.journal"), QByteArray("2024-01-01 Ours\n"));
  EXPECT_FALSE(QFileInfo::exists(Journal("added.journal")));
  EXPECT_EQ(ReadJournalFile("notes.journal"), QByteArray("2024-01-02 Notes edited meanwhile\n"));
  EXPECT_EQ(Git({"diff", "--cached", "--name-only"}), QString());
  // With the merge gone, automatic commits go through again.
  WaitFor(bus_->PublishCore(JournalChangedEvent(QStringLiteral("Edit notes"))));
  ASSERT_TRUE(WaitUntil([&] { return LogMessages().first() == "Edit notes"; }));
}

}  // namespace
}  // namespace quintavel::testing
