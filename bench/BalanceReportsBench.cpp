// The net-worth, gain and loss and days-of-buffering reports over a generated 100k-transaction
// journal with price directives: each report's whole load as the reports hub starts it (records
// from the loaded journal, the report currency, the worker's computation, the UI thread's swap),
// and the worker's part alone, for all accounts and for one ticked account.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

struct Done {};

QCoro::Task<Done> Finished(QCoro::Task<> task) {
  co_await std::move(task);
  co_return Done{};
}

// The generated journal loaded from a temporary folder through the real repositories.
class LoadedJournal {
 public:
  LoadedJournal()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        formatter_(std::make_shared<CurrencyFormatter>()),
        serializer_(std::make_shared<JournalSerializer>(formatter_)),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        prices_(std::make_shared<PriceRepo>(journal_, bus_,
                                            std::make_shared<PricesJournalWriter>(files_))),
        currency_(std::make_shared<ReportCurrencyContext>(prices_, formatter_)),
        config_(std::make_shared<SyncConfigRepo>(
            [this] { return journal_->MainJournalPath().value_or(QString()); }, files_)),
        settings_(std::make_shared<SettingsService>(dir_.filePath(QStringLiteral("app")))) {
    const std::string text = bench::JournalGenerator(3).Generate(kTransactions);
    const QString path = dir_.filePath(QStringLiteral("main.journal"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    RunToEnd(journal_->LoadAsync(path));
  }

  QTemporaryDir dir_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrencyFormatter> formatter_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<PriceRepo> prices_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<SettingsService> settings_;
};

LoadedJournal& Journal() {
  static LoadedJournal* journal = new LoadedJournal();
  return *journal;
}

void Report(benchmark::State& state, const LoadedJournal& journal) {
  const auto records = RunToEnd(journal.records_->GetAllAsync()).Value();
  state.counters["records"] = static_cast<double>(records->size());
}

// ---- whole loads, as the hub starts them (default range: the last twelve months) ----

void BM_NetWorthReportLoad100k(benchmark::State& state) {
  LoadedJournal& journal = Journal();
  NetWorthReportViewModel report(journal.records_, journal.accounts_, journal.currency_, nullptr,
                                 journal.bus_);
  // The whole journal, as a report over all dates has to.
  report.FilterBar()->SetSelectedPreset(DateRangePreset::AllDates);
  for (auto _ : state) RunToEnd(Finished(report.LoadAsync()));
  state.counters["months"] = static_cast<double>(report.History().rowCount());
  Report(state, journal);
}
BENCHMARK(BM_NetWorthReportLoad100k)->Unit(benchmark::kMillisecond);

void BM_GainLossReportLoad100k(benchmark::State& state) {
  LoadedJournal& journal = Journal();
  GainLossReportViewModel report(
      journal.records_, journal.config_, journal.currency_, nullptr,
      std::make_unique<ReportFilterBarViewModel>(journal.records_, journal.accounts_),
      journal.bus_);
  report.FilterBar()->SetSelectedPreset(DateRangePreset::AllDates);
  for (auto _ : state) RunToEnd(Finished(report.LoadAsync()));
  state.counters["commodities"] = static_cast<double>(report.Rows().rowCount());
  Report(state, journal);
}
BENCHMARK(BM_GainLossReportLoad100k)->Unit(benchmark::kMillisecond);

void BM_BufferDaysLoad100k(benchmark::State& state) {
  LoadedJournal& journal = Journal();
  BufferDaysViewModel report(journal.records_, journal.accounts_, journal.settings_,
                             journal.currency_);
  for (auto _ : state) RunToEnd(Finished(report.LoadAsync()));
  state.counters["days"] = report.DaysOfBuffering();
  Report(state, journal);
}
BENCHMARK(BM_BufferDaysLoad100k)->Unit(benchmark::kMillisecond);

// ---- the workers' part alone ----

ReportCurrency Currency(const LoadedJournal& journal) {
  return RunToEnd(journal.currency_->LoadAsync());
}

void BM_NetWorthCompute100k(benchmark::State& state) {
  const LoadedJournal& journal = Journal();
  const auto records = RunToEnd(journal.records_->GetAllAsync()).Value();
  const ReportCurrency currency = Currency(journal);
  const QDate first = (*records)[0].Date;
  const QDate last = (*records)[records->size() - 1].Date;
  ReportAccountSelection accounts;
  if (state.range(0) == 1) {
    accounts.All = false;
    accounts.Names = {QStringLiteral("Bank:Checking")};
  }
  for (auto _ : state) {
    auto result = NetWorthReportResult::Compute(records, accounts, first, last, currency);
    benchmark::DoNotOptimize(result.Months.data());
  }
}
BENCHMARK(BM_NetWorthCompute100k)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("one_account")
    ->Unit(benchmark::kMillisecond);

void BM_GainLossCompute100k(benchmark::State& state) {
  const LoadedJournal& journal = Journal();
  const auto records = RunToEnd(journal.records_->GetAllAsync()).Value();
  const ReportCurrency currency = Currency(journal);
  const QDate first = (*records)[0].Date;
  const QDate last = (*records)[records->size() - 1].Date;
  for (auto _ : state) {
    auto result = GainLossReportResult::Compute(records, ReportAccountSelection{}, first, last,
                                                currency, CostBasisMethod::Fifo());
    benchmark::DoNotOptimize(result.Rows.data());
  }
}
BENCHMARK(BM_GainLossCompute100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
