// The history screen over a journal folder of 5,000 commits whose newest commit sorts a
// 10,000-line year file: opening the list (the first page), paging through all of it, and the
// diff of that commit. Each run also measures the longest time the UI thread went without
// running its event loop (see UiThreadWatch), which must stay under a frame: the history walk,
// the file texts and the diff are all made off the UI thread.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/History/HistoryViewModel.h"

namespace quintavel {
namespace {

constexpr int kCommits = 5000;
constexpr int kRecords = 2500;  // four lines each: 10,000 lines

// The year file's records, one per day from 2025-01-01, in date order or shuffled.
QByteArray YearFile(bool sorted) {
  std::vector<int> order(kRecords);
  for (int i = 0; i < kRecords; ++i) order[static_cast<std::size_t>(i)] = i;
  if (!sorted) {
    QRandomGenerator random(7);
    std::shuffle(order.begin(), order.end(), random);
  }
  QByteArray text;
  const QDate start(2025, 1, 1);
  const char* payees[] = {"Groceries", "Rent", "Salary", "Fuel", "Cafe", "Pharmacy"};
  for (int index : order) {
    const QDate date = start.addDays(index / 7);
    text += date.toString(Qt::ISODate).toLatin1() + " " + payees[index % 6] + " " +
            QByteArray::number(index) + "\n";
    text += "    Expenses:" + QByteArray(payees[index % 6]) + "  $" +
            QByteArray::number(10 + index % 90) + ".00\n";
    text += "    Assets:Bank\n\n";
  }
  return text;
}

// A repository of kCommits commits: each of the older ones adds a line to "notes.journal", the
// one before the newest writes the shuffled year file, the newest sorts it.
class Folder {
 public:
  Folder() {
    QByteArray stream;
    QByteArray notes;
    for (int i = 1; i <= kCommits; ++i) {
      const QByteArray when = QByteArray::number(1767225600LL + 60LL * i) + " +0000";
      const QByteArray message = "Change " + QByteArray::number(i);
      stream += "commit refs/heads/main\nauthor Quintavel <q@localhost.invalid> " + when +
                "\ncommitter Quintavel <q@localhost.invalid> " + when + "\ndata " +
                QByteArray::number(message.size()) + "\n" + message + "\n";
      QByteArray path = "notes.journal";
      QByteArray content;
      if (i == kCommits - 1) {
        path = "2025.journal";
        content = YearFile(false);
      } else if (i == kCommits) {
        path = "2025.journal";
        content = YearFile(true);
      } else {
        notes += "; note " + QByteArray::number(i) + "\n";
        content = notes;
      }
      stream += "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) + "\n" +
                content + "\n";
    }
    const QString stream_path = dir_.filePath(QStringLiteral("stream"));
    QFile file(stream_path);
    file.open(QIODevice::WriteOnly);
    file.write(stream);
    file.close();
    const QString repo = Repository();
    QDir().mkpath(repo);
    Run({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
         QStringLiteral("main")},
        {});
    Run({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream_path);
    Run({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
         QStringLiteral("main")},
        {});
  }

  QString Repository() const { return dir_.filePath(QStringLiteral("journal")); }
  QString AppFolder() const { return dir_.filePath(QStringLiteral("app")); }

 private:
  void Run(const QStringList& arguments, const QString& input) const {
    QProcess git;
    git.setWorkingDirectory(Repository());
    if (!input.isEmpty()) git.setStandardInputFile(input);
    git.start(QStringLiteral("git"), arguments);
    git.waitForFinished(300000);
  }

  QTemporaryDir dir_;
};

const Folder& TheFolder() {
  static const Folder folder;
  return folder;
}

// The screen over the folder's repository, without a loaded journal.
struct Screen {
  Screen() { RunToEnd(git->InitializeAsync(TheFolder().Repository())); }
  ~Screen() {
    vm.reset();
    journal->Dispose();
  }

  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal =
      std::make_shared<JournalRepo>(std::make_shared<DesktopFileSystem>(), bus);
  std::shared_ptr<GitService> git =
      std::make_shared<GitService>(std::make_shared<SettingsService>(TheFolder().AppFolder()), bus);
  std::unique_ptr<HistoryViewModel> vm = std::make_unique<HistoryViewModel>(git, journal, bus);
};

qint64 ThreadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How long the UI thread went between two ticks of a 1 ms timer while it runs: as wall time
// (which also counts the time the system gave the thread's core to others, on a loaded machine)
// and as the thread's own processor time, the work it did without going back to its event loop.
class UiThreadWatch {
 public:
  UiThreadWatch() {
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    since_.start();
    cpu_since_ = ThreadCpuNanoseconds();
    timer_.start();
  }
  double LongestWallMs() {
    Tick();
    return static_cast<double>(longest_wall_) / 1e6;
  }
  double LongestBusyMs() {
    Tick();
    return static_cast<double>(longest_busy_) / 1e6;
  }

 private:
  void Tick() {
    longest_wall_ = std::max(longest_wall_, since_.nsecsElapsed());
    const qint64 cpu = ThreadCpuNanoseconds();
    longest_busy_ = std::max(longest_busy_, cpu - cpu_since_);
    since_.restart();
    cpu_since_ = cpu;
  }

  QTimer timer_;
  QElapsedTimer since_;
  qint64 cpu_since_ = 0;
  qint64 longest_wall_ = 0;
  qint64 longest_busy_ = 0;
};

struct Longest {
  double wall = 0;
  double busy = 0;
  void Take(UiThreadWatch& watch) {
    wall = std::max(wall, watch.LongestWallMs());
    busy = std::max(busy, watch.LongestBusyMs());
  }
  void Report(benchmark::State& state) const {
    state.counters["ui_gap_ms"] = wall;
    state.counters["ui_busy_ms"] = busy;
  }
};

// Runs what earlier benchmarks left queued (deletions), so that it is not counted here.
void Settle() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Done {};

QCoro::Task<Done> Finished(QCoro::Task<> task) {
  co_await std::move(task);
  co_return Done{};
}

void BM_HistoryOpen(benchmark::State& state) {
  TheFolder();
  Screen screen;
  Settle();
  Longest longest;
  for (auto _ : state) {
    UiThreadWatch watch;
    RunToEnd(Finished(screen.vm->LoadAsync()));
    longest.Take(watch);
  }
  state.counters["rows"] = screen.vm->Commits().rowCount();
  longest.Report(state);
}
BENCHMARK(BM_HistoryOpen)->Unit(benchmark::kMillisecond);

// Every page after the first, as scrolling to the end fifty times would fetch them.
void BM_HistoryAllPages(benchmark::State& state) {
  TheFolder();
  Screen screen;
  Settle();
  Longest longest;
  for (auto _ : state) {
    state.PauseTiming();
    RunToEnd(Finished(screen.vm->LoadAsync()));
    state.ResumeTiming();
    UiThreadWatch watch;
    while (screen.vm->CanLoadMore()) RunToEnd(Finished(screen.vm->LoadMoreAsync()));
    longest.Take(watch);
  }
  state.counters["rows"] = screen.vm->Commits().rowCount();
  longest.Report(state);
}
BENCHMARK(BM_HistoryAllPages)->Unit(benchmark::kMillisecond);

// A reload (after an undo, say) once all 5,000 rows are listed: the first page replaces them.
void BM_HistoryReloadAfterAllPages(benchmark::State& state) {
  TheFolder();
  Screen screen;
  Settle();
  Longest longest;
  for (auto _ : state) {
    state.PauseTiming();
    RunToEnd(Finished(screen.vm->LoadAsync()));
    while (screen.vm->CanLoadMore()) RunToEnd(Finished(screen.vm->LoadMoreAsync()));
    state.ResumeTiming();
    UiThreadWatch watch;
    RunToEnd(Finished(screen.vm->LoadAsync()));
    // The rows that went are deleted over the next turns of the event loop.
    QElapsedTimer deleting;
    deleting.start();
    while (deleting.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest.Take(watch);
  }
  longest.Report(state);
}
BENCHMARK(BM_HistoryReloadAfterAllPages)->Unit(benchmark::kMillisecond);

// The newest commit's diff: the year file sorted, 10,000 lines on each side.
void BM_HistorySortedYearDiff(benchmark::State& state) {
  TheFolder();
  Screen screen;
  Settle();
  RunToEnd(Finished(screen.vm->LoadAsync()));
  CommitRowViewModel* newest = screen.vm->Commits().At(0);
  Longest longest;
  for (auto _ : state) {
    UiThreadWatch watch;
    RunToEnd(Finished(screen.vm->LoadDiffAsync(newest)));
    longest.Take(watch);
  }
  state.counters["lines"] = screen.vm->DiffLineCount();
  longest.Report(state);
}
BENCHMARK(BM_HistorySortedYearDiff)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
