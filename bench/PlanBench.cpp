// The plan screen over a large journal: loading one month into its rows (budget state and
// uncategorized envelope on the thread pool, then the rows on this thread) and switching to
// another month, over 100k generated records with budget categories and monthly assignments.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel {
namespace {

// Gives the load a value to return, since RunToEnd needs one; the 0 itself means nothing. The plan
// is held by reference and must outlive the task.
QCoro::Task<int> Load(PlanViewModel& plan) {
  co_await plan.LoadAsync();
  co_return 0;
}

// Runs the event loop until the plan's load ends.
void WaitLoaded(PlanViewModel& plan) {
  // Without this check a load that had already ended would send no further change, and the loop
  // below would never quit.
  if (!plan.IsLoading()) return;
  QEventLoop loop;
  // The signal tells of a change in either direction, so the handler asks for the state before
  // quitting. With the loop as context object, the connection ends when the loop goes out of
  // scope.
  QObject::connect(&plan, &PlanViewModel::isLoadingChanged, &loop, [&plan, &loop] {
    if (!plan.IsLoading()) loop.quit();
  });
  loop.exec();
}

// Default initializers run in declaration order and build on the members above them, so the order
// here is part of the wiring. Destruction runs backwards: the plan goes before the repositories it
// uses, and the folder goes last.
struct PlanHarness {
  QTemporaryDir folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal = std::make_shared<JournalRepo>(files, bus);
  std::shared_ptr<CurrencyFormatter> formatter =
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", SymbolPosition::Before});
  std::shared_ptr<const JournalSerializer> serializer =
      std::make_shared<JournalSerializer>(formatter);
  std::shared_ptr<RecordRepo> records =
      std::make_shared<RecordRepo>(journal, files, serializer, bus);
  std::shared_ptr<AccountRepo> accounts =
      std::make_shared<AccountRepo>(journal, files, serializer, records, bus);
  std::shared_ptr<PriceRepo> prices =
      std::make_shared<PriceRepo>(journal, bus, std::make_shared<PricesJournalWriter>(files));
  std::shared_ptr<BudgetRepo> budget = std::make_shared<BudgetRepo>(
      journal, accounts, records, files, serializer, bus, formatter, prices);
  std::unique_ptr<PlanViewModel> plan;
  YearMonth last;

  // Prepares the journal in memory, writes and loads it, and only then creates the view model, so
  // the plan's first load already finds the records and budget entries.
  PlanHarness() {
    const std::string generated = bench::JournalGenerator(7).Generate(100'000);
    QString text = QString::fromStdString(generated);
    // Every expense account becomes a budget category with an assignment each month.
    QSet<QString> categories;
    // Captures what follows the Expenses prefix up to a space, semicolon or line end: "account
    // Expenses:Food:Dining ; x" yields "Food:Dining". The set keeps a name once however often it
    // is declared.
    static const QRegularExpression kExpense(QStringLiteral("^account Expenses:([^ ;\\n]+)"),
                                             QRegularExpression::MultilineOption);
    for (auto match = kExpense.globalMatch(text); match.hasNext();) {
      categories.insert(match.next().captured(1));
    }
    // Matches only lines that begin with a date and a space, so "2024-03-15 Shop" gives year 2024,
    // month 3, while price lines, which begin with P, are passed over.
    static const QRegularExpression kDate(QStringLiteral("^(\\d{4})-(\\d{2})-\\d{2} "),
                                          QRegularExpression::MultilineOption);
    // Starts at a month later than the generated dates, so the first match replaces it.
    YearMonth first{9999, 12};
    for (auto match = kDate.globalMatch(text); match.hasNext();) {
      const QRegularExpressionMatch m = match.next();
      const YearMonth month{m.captured(1).toInt(), m.captured(2).toInt()};
      if (month < first) first = month;
      if (last < month) last = month;
    }
    QString budget_text;
    for (const QString& category : categories) {
      budget_text += QStringLiteral("account Budget:") + category + u'\n';
    }
    // Both end months are included: from 2024-11 to 2025-01 the loop runs three times, and with
    // five categories it writes 15 allocations of 100 dollars each.
    for (YearMonth month = first; !(last < month); month = month.AddMonths(1)) {
      for (const QString& category : categories) {
        budget_text += serializer->SerializeAllocation(
                           month, AccountPath(QStringLiteral("Expenses:") + category),
                           Money(Decimal(100), "$")) +
                       u'\n';
      }
    }
    const QString path = folder.filePath(QStringLiteral("main.journal"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(text.toUtf8());
    // Puts a line end between the two texts, so the first budget declaration can't run on from the
    // generator's last line.
    file.write("\n");
    file.write(budget_text.toUtf8());
    file.close();
    // Stops the program if the load fails, since timings over an empty journal would look like
    // valid results.
    if (!RunToEnd(journal->LoadAsync(path)).IsOk()) std::abort();
    plan = std::make_unique<PlanViewModel>(budget, accounts, bus, nullptr);
    plan->SetCurrentMonth(last);
    // Setting the month starts a load; waiting for it here keeps it out of the first timed
    // iteration.
    WaitLoaded(*plan);
  }
};

// Both benchmarks share this one harness and the month its plan shows. They call it ahead of their
// loops, so the costly setup is not timed.
PlanHarness& Harness() {
  static PlanHarness harness;
  return harness;
}

void BM_PlanLoadMonth(benchmark::State& state) {
  PlanHarness& harness = Harness();
  // Reloads the month already shown, without changing it.
  for (auto _ : state) RunToEnd(Load(*harness.plan));
  state.counters["records"] = static_cast<double>(harness.journal->Records()->size());
  state.counters["categories"] = static_cast<double>(harness.plan->AllCategoryRows().size());
}
// Wall time is what counts here: part of the load runs on the thread pool, which this thread's
// processor time would leave out.
BENCHMARK(BM_PlanLoadMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

// The previous-month button and back: each switch loads the month it shows.
void BM_PlanSwitchMonth(benchmark::State& state) {
  PlanHarness& harness = Harness();
  bool back = true;
  for (auto _ : state) {
    // Asks for the month before the last one and the last one in turn: with 2025-01 as the last
    // month, the first iteration asks for 2024-12 and the second for 2025-01.
    harness.plan->SetCurrentMonth(back ? harness.last.AddMonths(-1) : harness.last);
    WaitLoaded(*harness.plan);
    back = !back;
  }
}
BENCHMARK(BM_PlanSwitchMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quintavel
