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
#include "LoadedReportJournal.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

using bench::Finished;
using LoadedJournal = bench::LoadedReportJournal;

LoadedJournal& Journal() {
  static LoadedJournal* journal = new LoadedJournal(kTransactions);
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
