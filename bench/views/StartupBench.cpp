// The program's start over a generated journal in a git repository, through the real composition
// (`quintavel_startup_bench`): from asking to open the journal to the register's first rows, beside
// the journal's load alone in the same run, then the first visits of the plan and the accounts.
//
//   build-release/bench/quintavel_startup_bench --benchmark_filter='Startup.*/1000000'
//
// `BM_StartupJournalLoad/N`: the journal read through a bare JournalRepo (what `journal-load` does,
// without summing). `BM_StartupToRegister/N`: a fresh composition opens the journal as the program
// does at start; `register_ms` is the wait for the register's first rows, `settled_ms` for every
// screen's work on the journal's load to end, `plan_ms` and `accounts_ms` the first visit of each
// afterwards (the section's load when it is shown, to its rows made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Application/ValueObjects/JournalLocation.h"
#include "Common/Bus/LocalBus.h"
#include "Common/CryptoLibrary.h"
#include "Common/MemoryTuning.h"
#include "Common/SynchronizationContext.h"
#include "Composition/CompositionModules.h"
#include "Composition/UiComposition.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Services/JournalUiService.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"

namespace quintavel {
namespace {

struct Done {};

QCoro::Task<Done> Finished(QCoro::Task<> task) {
  co_await std::move(task);
  co_return Done{};
}

// A generated journal committed in a git repository of its own, as a journal folder is kept.
class JournalFolder {
 public:
  explicit JournalFolder(int transactions) {
    const QString folder = dir_.filePath(QStringLiteral("journal"));
    QDir().mkpath(folder);
    entry_ = QDir(folder).filePath(QStringLiteral("main.journal"));
    const std::string text = bench::JournalGenerator().Generate(transactions);
    QFile file(entry_);
    ok_ = file.open(QIODevice::WriteOnly) &&
          file.write(text.data(), static_cast<qint64>(text.size())) ==
              static_cast<qint64>(text.size());
    file.close();
    ok_ =
        ok_ && Git(folder, {QStringLiteral("init"), QStringLiteral("-q")}) &&
        Git(folder, {QStringLiteral("add"), QStringLiteral("main.journal")}) &&
        Git(folder, {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                     QStringLiteral("user.email=bench@example.invalid"), QStringLiteral("commit"),
                     QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Journal")});
  }

  bool Ok() const { return ok_; }
  const QString& Entry() const { return entry_; }
  QString AppFolder(int run) const { return dir_.filePath(QStringLiteral("app-%1").arg(run)); }

 private:
  static bool Git(const QString& folder, const QStringList& arguments) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    return git.waitForFinished(120'000) && git.exitStatus() == QProcess::NormalExit &&
           git.exitCode() == 0;
  }

  QTemporaryDir dir_;
  QString entry_;
  bool ok_ = false;
};

std::unique_ptr<JournalFolder>& KeptFolder() {
  static std::unique_ptr<JournalFolder> folder;
  return folder;
}

JournalFolder& Folder(int transactions) {
  std::unique_ptr<JournalFolder>& folder = KeptFolder();
  static int size = 0;
  if (!folder || size != transactions) {
    folder.reset();
    folder = std::make_unique<JournalFolder>(transactions);
    size = transactions;
  }
  return *folder;
}

// Runs the event loop until `done` holds, waking at least every millisecond to look.
void RunUntil(const std::function<bool()>& done) {
  QTimer tick;
  tick.start(1);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double MsSince(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_StartupJournalLoad(benchmark::State& state) {
  JournalFolder& folder = Folder(static_cast<int>(state.range(0)));
  if (!folder.Ok()) {
    state.SkipWithError("cannot make the journal folder");
    return;
  }
  for (auto _ : state) {
    auto bus = std::make_shared<LocalBus>();
    auto journal = std::make_shared<JournalRepo>(std::make_shared<DesktopFileSystem>(), bus);
    const Result<Unit> loaded = RunToEnd(journal->LoadAsync(folder.Entry()));
    state.PauseTiming();
    if (!loaded.IsOk()) state.SkipWithError("the load failed");
    journal.reset();
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
  }
}

void BM_StartupToRegister(benchmark::State& state) {
  JournalFolder& folder = Folder(static_cast<int>(state.range(0)));
  if (!folder.Ok()) {
    state.SkipWithError("cannot make the journal folder");
    return;
  }
  int run = 0;
  double register_ms = 0;
  double settled_ms = 0;
  double plan_ms = 0;
  double accounts_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<UiComposition>();
    const QString app = folder.AppFolder(run++);
    root->Add<ApplicationFolder>([app](UiComposition&) {
      return std::make_shared<ApplicationFolder>(ApplicationFolder{app});
    });
    const auto main = root->Resolve<MainViewModel>();
    const auto records = root->Resolve<RecordsViewModel>();
    const auto plan = root->Resolve<PlanViewModel>();
    const auto accounts = root->Resolve<AccountsViewModel>();
    const auto journals = root->Resolve<JournalUiService>();
    state.ResumeTiming();

    QElapsedTimer timer;
    timer.start();
    bool opened = false;
    auto open = [](std::shared_ptr<JournalUiService> service, QString entry,
                   bool& done) -> QCoro::Task<> {
      // Named, not a temporary of the co_await expression (g++ 12 destroys those twice).
      JournalLocation location = JournalLocation::LocalPath{std::move(entry)};
      co_await service->OpenJournalLocationAsync(std::move(location));
      done = true;
    }(journals, folder.Entry(), opened);
    RunUntil([&] {
      return !records->IsLoading() && records->FilteredCount() > 0 &&
             records->RecordsModel()->rowCount() > 0;
    });
    const double to_register = MsSince(timer);

    state.PauseTiming();
    RunUntil([&] {
      return opened && main->IsJournalLoaded() && !plan->IsLoading() && !accounts->IsLoading();
    });
    const double to_settled = MsSince(timer);
    QThreadPool::globalInstance()->waitForDone();

    const auto screens = root->Resolve<ScreenRegistry>();
    QElapsedTimer visit;
    visit.start();
    RunToEnd(Finished(screens->Plan.Refresh()));
    const double to_plan = MsSince(visit);
    QThreadPool::globalInstance()->waitForDone();
    visit.restart();
    RunToEnd(Finished(screens->Accounts.Refresh()));
    const double to_accounts = MsSince(visit);
    QThreadPool::globalInstance()->waitForDone();

    register_ms += to_register;
    settled_ms += to_settled;
    plan_ms += to_plan;
    accounts_ms += to_accounts;
    root->Dispose();
    root.reset();
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["register_ms"] = register_ms / runs;
  state.counters["settled_ms"] = settled_ms / runs;
  state.counters["plan_ms"] = plan_ms / runs;
  state.counters["accounts_ms"] = accounts_ms / runs;
}

// The load alone first, then the start over the same journal folder (kept between the two).
BENCHMARK(BM_StartupJournalLoad)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_StartupToRegister)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace quintavel

int main(int argc, char** argv) {
  quintavel::KeepCryptoLibraryUntilExit();
  quintavel::KeepLargeBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quintavel::ScopedQtSynchronizationContext context;
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  // Removed while the application still runs.
  quintavel::KeptFolder().reset();
  ::benchmark::Shutdown();
  return 0;
}
