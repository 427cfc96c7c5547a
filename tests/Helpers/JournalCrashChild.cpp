// Runs journal operations on a journal folder until done or killed, for the crash tests. Before
// each operation it copies the journal's files to <work>/snap-<n> and then names the operation in
// <work>/marker ("<n> <operation> <seed>"), so the test that kills it knows what was running and
// can compute the state before and after it.
//
//   quintavel_journal_crash_child <journal folder> <work folder> <seed> <count> [operation]
//
// Exits 0 when every operation ran (whatever each reported), 2 on bad arguments, 3 when the
// journal does not load. QUINTAVEL_TEST_WRITE_FAULT=kill:N kills it before its Nth file write.
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator64>
#include <QSaveFile>
#include <cstdio>

#include "Infrastructure/Persistence/CrashScenario.h"

using quintavel::testing::CrashOp;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) return 2;
  const QString folder = args[1];
  const QString work = args[2];
  const quint64 seed = args[3].toULongLong();
  const int count = args[4].toInt();
  const int fixed = args.size() > 5 ? args[5].toInt() : -1;

  quintavel::testing::CrashWorld world(folder);
  if (!world.Load().IsOk()) return 3;
  QRandomGenerator64 random(seed);
  for (int n = 0; n < count; ++n) {
    const quint64 op_seed = random.generate();
    const int op =
        fixed >= 0 ? fixed : static_cast<int>(op_seed % quintavel::testing::kCrashOpCount);
    const QString snapshot = QStringLiteral("%1/snap-%2").arg(work).arg(n);
    QDir(snapshot).removeRecursively();
    quintavel::testing::CopyJournalFiles(folder, snapshot);
    QSaveFile marker(work + QStringLiteral("/marker"));
    if (!marker.open(QIODevice::WriteOnly)) return 4;
    marker.write(QStringLiteral("%1 %2 %3").arg(n).arg(op).arg(op_seed).toUtf8());
    if (!marker.commit()) return 4;
    const auto result = world.Run(static_cast<CrashOp>(op), op_seed);
    std::printf("%d %s %s\n", n,
                qPrintable(quintavel::testing::CrashOpName(static_cast<CrashOp>(op))),
                result.IsOk() ? "ok" : qPrintable(result.Error().Message));
    std::fflush(stdout);
  }
  return 0;
}
