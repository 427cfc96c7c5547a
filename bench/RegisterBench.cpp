// The register over a generated journal of 10k, 100k or 1M transactions (several a day, often of
// one payee): what opening it, searching, sorting by a column and narrowing to one account cost
// on the worker thread, and what the UI thread does with a result (making the first 200 rows).
// The UI thread never runs the query itself. Benchmarks without a size argument take 100k.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <exception>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "Application/Services/RegisterQuery.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Register/RecordContext.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

std::shared_ptr<const RecordList> Records(int transactions = kTransactions) {
  static std::map<int, std::shared_ptr<const RecordList>> made;
  std::shared_ptr<const RecordList>& records = made[transactions];
  if (!records) {
    const std::string text = bench::JournalGenerator().Generate(transactions);
    std::vector<Record> parsed;
    for (ParseResult& result :
         JournalParser::ParseAll(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                 QStringLiteral("bench.journal"))) {
      if (auto* record = std::get_if<RecordParseResult>(&result)) {
        parsed.push_back(record->Record.WithInferredAmounts());
      }
    }
    records = std::make_shared<const RecordList>(std::move(parsed));
  }
  return records;
}

std::shared_ptr<const RegisterAccountIndex> Accounts(int transactions = kTransactions) {
  static std::map<int, std::shared_ptr<const RegisterAccountIndex>> made;
  std::shared_ptr<const RegisterAccountIndex>& index = made[transactions];
  if (!index) index = RegisterAccountIndex::Build(*Records(transactions));
  return index;
}

std::shared_ptr<const FuzzySearchIndex> Index(int transactions = kTransactions) {
  static std::map<int, std::shared_ptr<const FuzzySearchIndex>> made;
  std::shared_ptr<const FuzzySearchIndex>& index = made[transactions];
  if (!index)
    index = RegisterQuery::BuildSearchIndex(*Records(transactions), Accounts(transactions));
  return index;
}

int Size(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

RegisterFilter AllAccounts() {
  RegisterFilter filter;
  filter.SelectedAccounts = {QStringLiteral("Bank:Checking"), QStringLiteral("Cash"),
                             QStringLiteral("Visa")};
  return filter;
}

void Report(benchmark::State& state, const RegisterQueryResult& result) {
  state.counters["records"] = static_cast<double>(result.Source->size());
  state.counters["shown"] = static_cast<double>(result.Filtered.size());
}

// The accounts of a journal snapshot, numbered once per snapshot (by its first pass).
void BM_RegisterAccountIndex(benchmark::State& state) {
  const auto records = Records(Size(state));
  for (auto _ : state) {
    auto index = RegisterAccountIndex::Build(*records);
    benchmark::DoNotOptimize(index.get());
  }
}
BENCHMARK(BM_RegisterAccountIndex)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Opening: every record, newest first, no search.
void BM_RegisterOpen(benchmark::State& state) {
  const auto records = Records(Size(state));
  const auto accounts = Accounts(Size(state));
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, AllAccounts(), nullptr, accounts);
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK(BM_RegisterOpen)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The searchable texts of a journal snapshot, computed once per snapshot (on the first search),
// over the snapshot's account index (which the first pass has built by then).
void BM_RegisterSearchIndex(benchmark::State& state) {
  const auto records = Records(Size(state));
  const auto accounts = Accounts(Size(state));
  for (auto _ : state) {
    auto index = RegisterQuery::BuildSearchIndex(*records, accounts);
    benchmark::DoNotOptimize(index.get());
  }
}
BENCHMARK(BM_RegisterSearchIndex)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// One search as typed into the box, over the snapshot's index.
void BM_RegisterSearch(benchmark::State& state) {
  const auto records = Records();
  const auto index = Index();
  RegisterFilter filter = AllAccounts();
  filter.SearchText = QStringLiteral("groceris market");
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, filter, index, Accounts());
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK(BM_RegisterSearch)->Unit(benchmark::kMillisecond);

// Other searches as typed: the first letter (most records match), a payee, accents, a month, an
// amount, several words.
void BM_RegisterSearchTyped(benchmark::State& state, const char* text) {
  const auto records = Records();
  const auto index = Index();
  RegisterFilter filter = AllAccounts();
  filter.SearchText = QString::fromUtf8(text);
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, filter, index, Accounts());
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, first_letter, "g")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, prefix, "pha")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, accented, "café zoë")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, month, "2024-03")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, amount, "12.50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegisterSearchTyped, three_words, "food groceris checking")
    ->Unit(benchmark::kMillisecond);

// A column sort over every record.
// The pass that opens the register is not timed.
void BM_RegisterSortByPayee(benchmark::State& state) {
  const auto records = Records(Size(state));
  const auto accounts = Accounts(Size(state));
  const RegisterQueryResult opened = RegisterQuery::Run(records, AllAccounts(), nullptr, accounts);
  RegisterQueryResult result;
  for (auto _ : state) {
    state.PauseTiming();
    result = opened;
    state.ResumeTiming();
    RegisterQuery::SortByColumn(result, QStringLiteral("Payee"), true);
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK(BM_RegisterSortByPayee)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Opening the journal whose entry file is `entry` to a register that shows its first rows: the
// load, the first pass (which numbers the accounts) and the first 200 rows. The journal's load
// is the program's (read in parts on the thread pool).
void TimeOpenings(benchmark::State& state, const QString& entry) {
  auto files = std::make_shared<DesktopFileSystem>();
  std::size_t shown = 0;
  // What one opening made, let go of before the next (untimed).
  std::unique_ptr<JournalRepo> journal;
  std::shared_ptr<const RecordList> records;
  std::vector<std::unique_ptr<RecordRowViewModel>> rows;
  RegisterQueryResult result;
  for (auto _ : state) {
    journal = std::make_unique<JournalRepo>(files, std::make_shared<LocalBus>());
    if (!RunToEnd(journal->LoadAsync(entry)).IsOk()) {
      state.SkipWithError("load failed");
      break;
    }
    records = journal->Records();
    result = RegisterQuery::Run(records, AllAccounts());
    auto lists = std::make_shared<RegisterLists>();
    lists->Records = records;
    auto context = std::make_shared<RecordContext>(lists, [] { return QStringList(); });
    for (std::size_t i = 0; i < 200 && i < result.Filtered.size(); ++i) {
      rows.push_back(std::make_unique<RecordRowViewModel>(context, (*records)[result.Filtered[i]],
                                                          QStringLiteral("Bank:Checking")));
    }
    shown = result.Filtered.size();
    state.PauseTiming();
    rows.clear();
    result = {};
    records.reset();
    journal->Dispose();
    journal.reset();
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
  }
  state.counters["shown"] = static_cast<double>(shown);
}

// A journal kept in one file.
void BM_RegisterOpenJournal(benchmark::State& state) {
  QTemporaryDir dir;
  const QString entry = dir.filePath(QStringLiteral("main.journal"));
  const std::string text = bench::JournalGenerator().Generate(Size(state));
  QFile file(entry);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size())) {
    state.SkipWithError("cannot write the journal");
    return;
  }
  file.close();
  TimeOpenings(state, entry);
}
BENCHMARK(BM_RegisterOpenJournal)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same records in a folder of year files, as the program keeps a journal.
void BM_RegisterOpenYearFolder(benchmark::State& state) {
  QTemporaryDir dir;
  if (!bench::WriteYearFolder(bench::JournalGenerator().Generate(Size(state)),
                              dir.path().toStdString())) {
    state.SkipWithError("cannot write the journal");
    return;
  }
  TimeOpenings(state, dir.filePath(QStringLiteral("main.journal")));
}
BENCHMARK(BM_RegisterOpenYearFolder)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One account selected, a date range and a category narrowing: the running balances over the
// account's whole history are computed too.
void BM_RegisterFilterOneAccount(benchmark::State& state) {
  const auto records = Records();
  RegisterFilter filter;
  filter.SelectedAccounts = {QStringLiteral("Bank:Checking")};
  filter.AccountsNarrowed = true;
  filter.Start = QDate(2020, 1, 1);
  filter.End = QDate(2030, 12, 31);
  filter.CategoriesNarrowed = true;
  filter.SelectedCategories = {QStringLiteral("Food:Groceries"), QStringLiteral("Household")};
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, filter, nullptr, Accounts());
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
  state.counters["balances"] = static_cast<double>(result.Balances.size());
}
BENCHMARK(BM_RegisterFilterOneAccount)->Unit(benchmark::kMillisecond);

// What the UI thread does with a result: the first batch of 200 rows.
void BM_RegisterFirstRowsOnUiThread(benchmark::State& state) {
  const auto records = Records();
  auto lists = std::make_shared<RegisterLists>();
  lists->Records = records;
  auto context = std::make_shared<RecordContext>(lists, [] { return QStringList(); });
  const RegisterQueryResult result = RegisterQuery::Run(records, AllAccounts());
  for (auto _ : state) {
    std::vector<std::unique_ptr<RecordRowViewModel>> rows;
    rows.reserve(200);
    for (std::size_t i = 0; i < 200 && i < result.Filtered.size(); ++i) {
      rows.push_back(std::make_unique<RecordRowViewModel>(context, (*records)[result.Filtered[i]],
                                                          QStringLiteral("Bank:Checking")));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_RegisterFirstRowsOnUiThread)->Unit(benchmark::kMillisecond);

// Which commodities of the journal are currencies: one walk over every record, which the
// register makes on the thread pool beside its first query over a list.
void BM_RegisterCurrencyCatalog(benchmark::State& state) {
  const auto records = Records(Size(state));
  for (auto _ : state) {
    CurrencyCatalog catalog = CurrencyCatalog::FromJournal(*records, QStringLiteral("USD"));
    benchmark::DoNotOptimize(catalog.Currencies().size());
  }
}
BENCHMARK(BM_RegisterCurrencyCatalog)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The UI thread's first 200 rows over a list it has not seen (right after a load), each
// iteration with a new context: `catalog_from_pool` 0 makes the rows with no catalog (the first
// row that asks about currencies walks every record on the UI thread), 1 hands the context the
// catalog made off this thread first, as the register's query pass does.
void BM_RegisterFirstRowsAfterLoad(benchmark::State& state) {
  const auto records = Records(static_cast<int>(state.range(0)));
  const bool from_pool = state.range(1) != 0;
  const RegisterQueryResult result = RegisterQuery::Run(records, AllAccounts());
  for (auto _ : state) {
    state.PauseTiming();
    auto lists = std::make_shared<RegisterLists>();
    lists->Records = records;
    auto context = std::make_shared<RecordContext>(lists, [] { return QStringList(); });
    if (from_pool) {
      context->TakeCurrencyCatalog(
          records, CurrencyCatalog::FromJournal(*records, RecordContext::ReportingCurrency()));
    }
    state.ResumeTiming();
    std::vector<std::unique_ptr<RecordRowViewModel>> rows;
    rows.reserve(200);
    for (std::size_t i = 0; i < 200 && i < result.Filtered.size(); ++i) {
      rows.push_back(std::make_unique<RecordRowViewModel>(context, (*records)[result.Filtered[i]],
                                                          QStringLiteral("Bank:Checking")));
      benchmark::DoNotOptimize(rows.back()->BalanceKindLabel());
    }
    state.PauseTiming();
    rows.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RegisterFirstRowsAfterLoad)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"records", "catalog_from_pool"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quintavel

namespace quintavel {
namespace {

// The payee drop-down of a row in the checking account while the user types "gro": the first
// time after a load (the context walks the records once) and on the next keystrokes.
void BM_RegisterPayeeSuggestions(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  auto lists = std::make_shared<RegisterLists>();
  lists->Records = Records();
  auto context = std::make_shared<RecordContext>(lists, [] { return QStringList(); });
  RecordRowViewModel row(context, std::nullopt, std::nullopt);
  row.SetAccountName(QStringLiteral("Bank:Checking"));
  if (warm) (void)row.PopulatePayeeOptions(QStringLiteral("gro"));
  std::size_t shown = 0;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      context = std::make_shared<RecordContext>(lists, [] { return QStringList(); });
      RecordRowViewModel fresh(context, std::nullopt, std::nullopt);
      fresh.SetAccountName(QStringLiteral("Bank:Checking"));
      state.ResumeTiming();
      shown = fresh.PopulatePayeeOptions(QStringLiteral("gro")).size();
    } else {
      shown = row.PopulatePayeeOptions(QStringLiteral("groc")).size();
    }
  }
  state.counters["rows"] = static_cast<double>(shown);
}
BENCHMARK(BM_RegisterPayeeSuggestions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
