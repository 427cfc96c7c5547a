// The register's search swap in a shown register view (offscreen), over a generated journal of
// 100k or 1M transactions: typing a search term and clearing it, each pass's rows taken in on the
// UI thread. What is timed is that thread's work per swap, from the pass's result to the new rows
// laid out in the grid: in place (the rows of records that stay keep their objects and
// delegates), and as it was before, every row made again and the list reset, side by side.
// A program of its own: it needs a GUI application and the QML module.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>
#include <QtQml/QQmlExtensionPlugin>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Common/CryptoLibrary.h"
#include "Common/MemoryTuning.h"
#include "Common/SynchronizationContext.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "JournalGenerator.h"
#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"

Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

namespace quintavel {
namespace {

bool SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.hasExpired(600'000)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::yieldCurrentThread();
  }
  return true;
}

template <class T>
void Await(QCoro::Task<T> task) {
  bool done = false;
  auto runner = [](QCoro::Task<T> task, bool& done) -> QCoro::Task<> {
    co_await std::move(task);
    done = true;
  }(std::move(task), done);
  SpinUntil([&] { return done; });
}

// A register over a generated journal, shown in a window of 1200 by 768.
class ShownRegister {
 public:
  explicit ShownRegister(int transactions) {
    const QString entry = folder_.filePath(QStringLiteral("main.journal"));
    const std::string text = bench::JournalGenerator().Generate(transactions);
    QFile file(entry);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    auto bus = std::make_shared<LocalBus>();
    auto files = std::make_shared<DesktopFileSystem>();
    journal_ = std::make_shared<JournalRepo>(files, bus);
    auto serializer = std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
    auto records = std::make_shared<RecordRepo>(journal_, files, serializer, bus);
    auto accounts = std::make_shared<AccountRepo>(journal_, files, serializer, records, bus);
    auto rename = std::make_shared<BulkRenameService>(
        journal_, std::make_shared<BulkWriteService>(journal_, files, serializer, bus));
    Await(journal_->LoadAsync(entry));
    view_model_ = std::make_unique<RecordsViewModel>(records, accounts, rename, nullptr, bus);
    Await(view_model_->LoadAsync());

    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine_);
    component.setData("import Quintavel.Ui\nRecordsView {}\n",
                      QUrl(QStringLiteral("qrc:/RegisterViewBench/RecordsView.qml")));
    view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue(view_model_.get())}})));
    if (!view_) {
      qWarning().noquote() << component.errorString();
      return;
    }
    window_.resize(1200, 768);
    view_->setParentItem(window_.contentItem());
    view_->setSize(window_.size());
    window_.show();
    SpinUntil([&] { return window_.isExposed(); });
    for (QQuickItem* item : view_->findChildren<QQuickItem*>(QStringLiteral("RecordGrid"))) {
      list_ = item->property("listView").value<QQuickItem*>();
    }
    // After the view's own handlers (connected when it was made): the rows are laid out.
    QObject::connect(view_model_.get(), &RecordsViewModel::rowsAboutToBeRemade,
                     [this] { swap_.start(); });
    QObject::connect(view_model_.get(), &RecordsViewModel::rowsRemade,
                     [this] { swaps_.push_back(swap_.nsecsElapsed()); });
  }
  ~ShownRegister() {
    view_.reset();
    view_model_.reset();
    if (journal_) journal_->Dispose();
  }

  bool IsShown() const { return list_ != nullptr; }
  RecordsViewModel& Register() { return *view_model_; }

  // Searches for `text` and gives the UI thread's time taking the pass's rows in, in place; or,
  // with `reset`, the time the rows take made again and swapped in by a reset, as before.
  double Search(const QString& text, bool reset) {
    // One pass, as the search box starts it (a term after its typing pause, an empty box at once).
    if (view_model_->FilterText() == text) return 0;
    swaps_.clear();
    view_model_->SetFilterText(text);
    SpinUntil([&] { return !swaps_.empty() && !view_model_->IsQuerying(); });
    QCoreApplication::processEvents();
    if (!reset) return static_cast<double>(swaps_.front()) / 1e9;
    QElapsedTimer timer;
    timer.start();
    std::vector<RecordRowViewModel*> rows;
    for (RecordRowViewModel* row : view_model_->Records().Typed()) {
      rows.push_back(
          new RecordRowViewModel(view_model_->Context(), row->BackingRecord(), row->AccountName()));
    }
    view_model_->Records().Reset(std::move(rows));
    QMetaObject::invokeMethod(list_, "forceLayout");
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
  }

 private:
  QTemporaryDir folder_;
  std::shared_ptr<JournalRepo> journal_;
  std::unique_ptr<RecordsViewModel> view_model_;
  QQmlEngine engine_;
  QQuickWindow window_;
  std::unique_ptr<QQuickItem> view_;
  QQuickItem* list_ = nullptr;
  QElapsedTimer swap_;
  std::vector<qint64> swaps_;
};

// The registers shown so far, one per size; let go of before the application ends.
std::map<int, std::unique_ptr<ShownRegister>>& Made() {
  static std::map<int, std::unique_ptr<ShownRegister>> made;
  return made;
}

ShownRegister& Shown(int transactions) {
  std::unique_ptr<ShownRegister>& shown = Made()[transactions];
  if (!shown) shown = std::make_unique<ShownRegister>(transactions);
  return *shown;
}

// range(0): transactions; range(1): 1 in place, 0 made again and reset (before).
void BM_RegisterViewSearchSwap(benchmark::State& state) {
  ShownRegister& shown = Shown(static_cast<int>(state.range(0)));
  if (!shown.IsShown()) {
    state.SkipWithError("the register view did not load");
    return;
  }
  const bool reset = state.range(1) == 0;
  // Not timed: a term and back, so that the rows start as the register's own.
  shown.Search(QStringLiteral("Pharmacy"), false);
  shown.Search(QString(), false);
  double typed = 0;
  double cleared = 0;
  for (auto _ : state) {
    const double one = shown.Search(QStringLiteral("Pharmacy"), reset);
    const double two = shown.Search(QString(), reset);
    typed += one;
    cleared += two;
    state.SetIterationTime((one + two) / 2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["type_ms"] = typed / n * 1e3;
  state.counters["clear_ms"] = cleared / n * 1e3;
  state.counters["records"] = shown.Register().LoadedRecords().size();
  state.SetLabel(reset ? "reset (before)" : "in place");
}
BENCHMARK(BM_RegisterViewSearchSwap)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

}  // namespace quintavel

int main(int argc, char** argv) {
  quintavel::KeepCryptoLibraryUntilExit();
  quintavel::KeepLargeBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quintavel::ScopedQtSynchronizationContext context;
  if (!quintavel::LoadApplicationFonts()) return 1;
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  quintavel::Made().clear();
  ::benchmark::Shutdown();
  return 0;
}
