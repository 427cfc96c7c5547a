// Each report's first visit over a generated journal (`--benchmark_filter=ReportFirstVisit`): the
// report made and loaded once, as the reports hub shows it the first time, over the default range
// (the last twelve months, "today" being the end of the journal's dates). The wall time is what
// the user waits for the figures; the processor time is the calling thread's own, which is the UI
// thread's work on switching to the report (the rest runs on the thread pool).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Clock.h"
#include "Common/DateTimeOffset.h"
#include "Domain/Services/DailyBalances.h"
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
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"

namespace quintavel {
namespace {

using bench::Finished;

// The last day of the generated journal's dates, so that the default range holds a year of them.
class JournalEndClock final : public IClock {
 public:
  DateTimeOffset UtcNow() const override {
    return DateTimeOffset(QDate(2024, 12, 31), 12, 0, 0, 0, std::chrono::minutes(0));
  }
  std::unique_ptr<IClockTimer> StartTimer(std::chrono::milliseconds, std::chrono::milliseconds,
                                          std::function<void()>) override {
    return nullptr;
  }
};

// The report fixture, with a clock at the end of the journal's dates.
struct LoadedJournal : bench::LoadedReportJournal {
  explicit LoadedJournal(int transactions) : LoadedReportJournal(transactions) {}
  std::shared_ptr<IClock> clock_ = std::make_shared<JournalEndClock>();
};

// One journal of each size for the whole run; the last one asked for is kept.
LoadedJournal& Journal(int transactions) {
  static std::unique_ptr<LoadedJournal> journal;
  static int size = 0;
  if (!journal || size != transactions) {
    journal.reset();
    journal = std::make_unique<LoadedJournal>(transactions);
    size = transactions;
  }
  return *journal;
}

template <class Report>
void RunFirstVisits(benchmark::State& state,
                    const std::function<std::unique_ptr<Report>(LoadedJournal&)>& make,
                    const std::function<void(const Report&, benchmark::State&)>& shown = {}) {
  LoadedJournal& journal = Journal(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<Report> report = make(journal);
    RunToEnd(Finished(report->LoadAsync()));
    state.PauseTiming();
    if (!report->ErrorMessage().isEmpty()) state.SkipWithError("the report failed");
    if (shown) shown(*report, state);
    report.reset();
    // What the pool still holds of the last load ends before the next visit.
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
  }
}

void BM_ReportFirstVisitNetWorth(benchmark::State& state) {
  RunFirstVisits<NetWorthReportViewModel>(
      state,
      [](LoadedJournal& j) {
        return std::make_unique<NetWorthReportViewModel>(j.records_, j.accounts_, j.currency_,
                                                         nullptr, j.bus_, j.clock_);
      },
      // The figures shown, to set beside `hledger bal -V` of the same journal.
      [](const NetWorthReportViewModel& report, benchmark::State& state) {
        state.counters["net_worth"] = report.CurrentNetWorth().ToDouble();
        state.counters["assets"] = report.TotalAssets().ToDouble();
      });
}

void BM_ReportFirstVisitSpendingBreakdown(benchmark::State& state) {
  RunFirstVisits<SpendingBreakdownViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<SpendingBreakdownViewModel>(j.records_, j.accounts_, j.bus_,
                                                        j.currency_, j.clock_);
  });
}

void BM_ReportFirstVisitSpendingTrends(benchmark::State& state) {
  RunFirstVisits<SpendingTrendsViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<SpendingTrendsViewModel>(j.records_, j.accounts_, j.currency_,
                                                     j.clock_);
  });
}

void BM_ReportFirstVisitIncomeExpense(benchmark::State& state) {
  RunFirstVisits<IncomeExpenseViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<IncomeExpenseViewModel>(j.records_, j.accounts_, j.bus_, j.currency_,
                                                    j.clock_);
  });
}

void BM_ReportFirstVisitCashFlow(benchmark::State& state) {
  RunFirstVisits<CashFlowViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<CashFlowViewModel>(j.records_, j.accounts_, j.currency_, j.clock_);
  });
}

void BM_ReportFirstVisitBufferDays(benchmark::State& state) {
  RunFirstVisits<BufferDaysViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<BufferDaysViewModel>(j.records_, j.accounts_, j.settings_, j.currency_,
                                                 j.clock_);
  });
}

void BM_ReportFirstVisitGainLoss(benchmark::State& state) {
  RunFirstVisits<GainLossReportViewModel>(state, [](LoadedJournal& j) {
    return std::make_unique<GainLossReportViewModel>(
        j.records_, j.config_, j.currency_, nullptr,
        std::make_unique<ReportFilterBarViewModel>(
            j.records_, j.accounts_, ReportFilterBarViewModel::FilterChangedCallback(), j.clock_),
        j.bus_);
  });
}

// What the first report over a new record list (after a load or an edit) makes once for the
// others: the day totals that net worth and buffer days read their balances from.
void BM_ReportDayTotals(benchmark::State& state) {
  LoadedJournal& journal = Journal(static_cast<int>(state.range(0)));
  const IRecordRepo::SharedRecords records = RunToEnd(journal.records_->GetAllAsync()).Value();
  for (auto _ : state) {
    const DailyBalances daily(*records);
    benchmark::DoNotOptimize(&daily);
  }
}

// 100k records; 1M with --benchmark_filter='ReportFirstVisit.*/1000000' (about 1 GB of memory).
#define REPORT_FIRST_VISIT(name) \
  BENCHMARK(name)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()

REPORT_FIRST_VISIT(BM_ReportFirstVisitNetWorth);
REPORT_FIRST_VISIT(BM_ReportFirstVisitSpendingBreakdown);
REPORT_FIRST_VISIT(BM_ReportFirstVisitSpendingTrends);
REPORT_FIRST_VISIT(BM_ReportFirstVisitIncomeExpense);
REPORT_FIRST_VISIT(BM_ReportFirstVisitCashFlow);
REPORT_FIRST_VISIT(BM_ReportFirstVisitBufferDays);
REPORT_FIRST_VISIT(BM_ReportFirstVisitGainLoss);
REPORT_FIRST_VISIT(BM_ReportDayTotals);

}  // namespace
}  // namespace quintavel
