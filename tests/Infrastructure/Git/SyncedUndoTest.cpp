// Undo and redo of a step that is on the sync remote already are new commits that take the step
// back (or put it back), so the next sync carries them to the other device instead of bringing
// the step back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Common/Bus/LocalBus.h"
#include "GitServiceFixture.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace {

class SyncedUndoTest : public BareRepositoryFixture {
 protected:
  struct Device {
    QString Folder;
    std::shared_ptr<GitService> Git;
  };

  Device MakeDevice(const QString& name) {
    Device device{Path(name), std::make_shared<GitService>(std::make_shared<StubSettingsService>(),
                                                           std::make_shared<LocalBus>())};
    QDir().mkpath(device.Folder);
    EXPECT_TRUE(WaitFor(device.Git->InitializeAsync(device.Folder)).IsOk());
    return device;
  }

  // What the sync run does with a git remote: commit, fetch, merge what came, push.
  void Sync(Device& device) {
    ASSERT_TRUE(WaitFor(device.Git->CommitAsync(QStringLiteral("Pre-sync commit"))).IsOk());
    const auto fetched = WaitFor(device.Git->FetchFromRemoteAsync(FileUrl(bare_), {}, {}));
    ASSERT_TRUE(fetched.IsOk()) << fetched.Error().Message.toStdString();
    if (fetched.Value()) {
      const auto merged = WaitFor(device.Git->MergeBranchAsync(*fetched.Value()));
      ASSERT_TRUE(merged.IsOk()) << merged.Error().Message.toStdString();
      ASSERT_TRUE(merged.Value().isEmpty());
    }
    const auto pushed = WaitFor(device.Git->PushToRemoteAsync(FileUrl(bare_), {}, {}, false));
    ASSERT_TRUE(pushed.IsOk()) << pushed.Error().Message.toStdString();
  }

  static QByteArray Read(const Device& device, const QString& relative) {
    QFile file(device.Folder + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void Write(const Device& device, const QString& relative, const QByteArray& bytes) {
    QFile file(device.Folder + u'/' + relative);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  QString bare_;
};

TEST_F(SyncedUndoTest, AnUndoneSyncedEditIsUndoneOnBothDevices) {
  bare_ = CreateBareRepository(QStringLiteral("remote.git"));
  Device a = MakeDevice(QStringLiteral("a"));
  Device b = MakeDevice(QStringLiteral("b"));
  const QByteArray first = "2024-01-02 Grocer\n    Expenses:Food  $4.00\n    Assets:Cash\n";
  const QByteArray edited = "2024-01-02 Grocer\n    Expenses:Food  $40.00\n    Assets:Cash\n";
  Write(a, QStringLiteral("main.journal"), first);
  ASSERT_TRUE(WaitFor(a.Git->CommitAsync(QStringLiteral("Add record: Grocer"))).IsOk());
  Sync(a);
  Sync(b);
  ASSERT_EQ(Read(b, QStringLiteral("main.journal")), first);

  Write(a, QStringLiteral("main.journal"), edited);
  ASSERT_TRUE(WaitFor(a.Git->CommitAsync(QStringLiteral("Update record: Grocer"))).IsOk());
  Sync(a);
  Sync(b);
  ASSERT_EQ(Read(b, QStringLiteral("main.journal")), edited);

  const auto undone = WaitFor(a.Git->UndoAsync(1));
  ASSERT_TRUE(undone.IsOk()) << undone.Error().Message.toStdString();
  EXPECT_EQ(Read(a, QStringLiteral("main.journal")), first);
  EXPECT_EQ(LogSubjects(a.Folder).value(0), QStringLiteral("Undo: Update record: Grocer"));
  Sync(a);
  Sync(b);
  Sync(a);
  EXPECT_EQ(Read(a, QStringLiteral("main.journal")), first);
  EXPECT_EQ(Read(b, QStringLiteral("main.journal")), first);

  // A push ends the redo history, as a new commit does.
  EXPECT_FALSE(a.Git->CanRedo());
  EXPECT_EQ(Git(a.Folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
  EXPECT_EQ(Git(b.Folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
}

// Each further undo takes back the step before (not the last undo), and redo puts the steps
// back with commits of their own, newest undo first.
TEST_F(SyncedUndoTest, RepeatedUndoOfSyncedStepsWalksBackOverTheUndosAndRedoPutsThemBack) {
  bare_ = CreateBareRepository(QStringLiteral("remote.git"));
  Device a = MakeDevice(QStringLiteral("a"));
  for (const char* text : {"one\n", "two\n", "three\n"}) {
    Write(a, QStringLiteral("main.journal"), text);
    ASSERT_TRUE(WaitFor(a.Git->CommitAsync(QString::fromLatin1(text).trimmed())).IsOk());
  }
  Sync(a);
  ASSERT_TRUE(WaitFor(a.Git->UndoAsync(1)).IsOk());
  EXPECT_EQ(Read(a, QStringLiteral("main.journal")), "two\n");
  ASSERT_TRUE(WaitFor(a.Git->UndoAsync(1)).IsOk());
  EXPECT_EQ(Read(a, QStringLiteral("main.journal")), "one\n");
  EXPECT_EQ(LogSubjects(a.Folder).mid(0, 2),
            QStringList({QStringLiteral("Undo: two"), QStringLiteral("Undo: three")}));
  ASSERT_TRUE(WaitFor(a.Git->RedoAsync(2)).IsOk());
  EXPECT_EQ(Read(a, QStringLiteral("main.journal")), "three\n");
}

}  // namespace
}  // namespace quintavel::testing
