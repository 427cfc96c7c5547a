// A child process runs journal operations on a multi-file journal and is killed with SIGKILL, at
// random moments and just before each of its file writes. After every kill the next load must
// give the journal as it was before the interrupted operation or as it is after it (nothing lost,
// nothing twice), hledger must read it, and later operations must work.
//
// QUINTAVEL_CRASH_SEED and QUINTAVEL_CRASH_ITERATIONS lengthen the random run by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator64>
#include <QTemporaryDir>
#include <QThread>

#include "Infrastructure/Persistence/CrashScenario.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace {

using testing::CrashOp;
using testing::CrashOpName;
using testing::CrashWorld;

quint64 EnvNumber(const char* name, quint64 fallback) {
  bool ok = false;
  const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
  return ok ? value : fallback;
}

QString Joined(const QStringList& lines) { return lines.join(QStringLiteral("\n")); }

class JournalCrashTest : public testing::TempDirTest {
 protected:
  JournalCrashTest() {
    QDir().mkpath(Folder());
    QDir().mkpath(Work());
    testing::WriteCrashJournal(Folder());
    CrashWorld world(Folder());
    EXPECT_TRUE(world.Load().IsOk());
    known_ = world.State();
  }

  QString Folder() const { return Path(QStringLiteral("journal")); }
  QString Work() const { return Path(QStringLiteral("work")); }

  // Starts the child on the journal; `kill_at` arms its kill before that file write.
  void Start(QProcess& child, quint64 seed, int count, std::optional<CrashOp> op,
             std::optional<int> kill_at) {
    QFile::remove(Work() + QStringLiteral("/marker"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (kill_at) {
      environment.insert(QStringLiteral("QUINTAVEL_TEST_WRITE_FAULT"),
                         QStringLiteral("kill:%1").arg(*kill_at));
    } else {
      environment.remove(QStringLiteral("QUINTAVEL_TEST_WRITE_FAULT"));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{Folder(), Work(), QString::number(seed), QString::number(count)};
    if (op) args.append(QString::number(static_cast<int>(*op)));
    child.start(QStringLiteral(QUINTAVEL_CRASH_CHILD), args);
    ASSERT_TRUE(child.waitForStarted(10000));
  }

  // The state of `snapshot` loaded, and after `op` with `seed` ran on a copy of it.
  std::pair<QStringList, QStringList> BeforeAndAfter(const QString& snapshot, CrashOp op,
                                                     quint64 seed) {
    const QString before_folder = Path(QStringLiteral("check/before"));
    const QString after_folder = Path(QStringLiteral("check/after"));
    QDir(Path(QStringLiteral("check"))).removeRecursively();
    testing::CopyJournalFiles(snapshot, before_folder);
    testing::CopyJournalFiles(snapshot, after_folder);
    CrashWorld before(before_folder);
    EXPECT_TRUE(before.Load().IsOk());
    {
      CrashWorld runner(after_folder);
      EXPECT_TRUE(runner.Load().IsOk());
      runner.Run(op, seed);
    }
    CrashWorld after(after_folder);
    EXPECT_TRUE(after.Load().IsOk());
    return {before.State(), after.State()};
  }

  // Loads the journal the killed child left and checks it; `context` names the run.
  void Verify(const QString& context) {
    SCOPED_TRACE(context.toStdString());
    CrashWorld world(Folder());
    const Result<Unit> loaded = world.Load();
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(Folder())));
    const QStringList state = world.State();

    QFile marker(Work() + QStringLiteral("/marker"));
    if (!marker.open(QIODevice::ReadOnly)) {
      // Killed before its first operation began.
      EXPECT_EQ(Joined(state), Joined(known_));
    } else {
      const QList<QByteArray> parts = marker.readAll().split(' ');
      ASSERT_EQ(parts.size(), 3);
      const auto op = static_cast<CrashOp>(parts[1].toInt());
      const quint64 seed = parts[2].toULongLong();
      const auto [before, after] = BeforeAndAfter(
          Work() + QStringLiteral("/snap-") + QString::fromLatin1(parts[0]), op, seed);
      EXPECT_TRUE(state == before || state == after)
          << "interrupted " << CrashOpName(op).toStdString() << " (seed " << seed << ")\nloaded:\n"
          << Joined(state).toStdString() << "\nbefore:\n"
          << Joined(before).toStdString() << "\nafter:\n"
          << Joined(after).toStdString();
    }
    QString said;
    EXPECT_TRUE(world.HledgerAccepts(&said)) << said.toStdString();
    known_ = state;
  }

  QStringList known_;
};

TEST_F(JournalCrashTest, AKillBeforeAnyFileWriteLeavesEachOperationWholeOrUndone) {
  for (int kind = 0; kind < testing::kCrashOpCount; ++kind) {
    const auto op = static_cast<CrashOp>(kind);
    int kill_at = 1;
    for (;; ++kill_at) {
      ASSERT_LT(kill_at, 40) << "the operation never finished";
      QProcess child;
      Start(child, 1000 + kind, 1, op, kill_at);
      ASSERT_TRUE(child.waitForFinished(-1));
      const bool killed = child.exitStatus() == QProcess::CrashExit;
      if (!killed) {
        ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
      }
      Verify(CrashOpName(op) + QStringLiteral(" killed before write %1").arg(kill_at));
      if (HasFatalFailure() || !killed) break;
    }
    if (HasFatalFailure()) return;
    EXPECT_GT(kill_at, 1) << CrashOpName(op).toStdString() << " wrote nothing";
  }
}

TEST_F(JournalCrashTest, RandomKillsDuringRandomOperationsNeverLoseOrDuplicateARecord) {
  const quint64 seed = EnvNumber("QUINTAVEL_CRASH_SEED", 20261217);
  const int iterations = static_cast<int>(EnvNumber("QUINTAVEL_CRASH_ITERATIONS", 16));
  SCOPED_TRACE(("QUINTAVEL_CRASH_SEED=" + QString::number(seed)).toStdString());
  QRandomGenerator64 random(seed);
  for (int i = 0; i < iterations && !HasFatalFailure(); ++i) {
    QProcess child;
    Start(child, random.generate(), 8, std::nullopt, std::nullopt);
    // The child loads and starts writing within a few tens of milliseconds; the kill lands
    // anywhere from before its first operation to after its last.
    QThread::msleep(10 + random.bounded(250));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(-1));
    Verify(QStringLiteral("random kill %1").arg(i));
  }

  // Later operations work on what the kills left.
  QProcess child;
  Start(child, random.generate(), 6, std::nullopt, std::nullopt);
  ASSERT_TRUE(child.waitForFinished(-1));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
  Verify(QStringLiteral("after the kills"));
}

}  // namespace
}  // namespace quintavel
