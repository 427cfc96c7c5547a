// The register over a generated 100k-transaction journal: what opening it, searching, sorting by
// a column and narrowing to one account cost on the worker thread, and what the UI thread does
// with a result (making the first 200 rows). The UI thread never runs the query itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <variant>
#include <vector>

#include "Application/Services/RegisterQuery.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "JournalGenerator.h"
#include "Ui/ViewModels/Register/RecordContext.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

std::shared_ptr<const RecordList> Records() {
  static const std::shared_ptr<const RecordList> records = [] {
    const std::string text = bench::JournalGenerator().Generate(kTransactions);
    std::vector<Record> parsed;
    for (ParseResult& result : JournalParser::ParseAll(
             QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
             QStringLiteral("bench.journal"))) {
      if (auto* record = std::get_if<RecordParseResult>(&result)) {
        parsed.push_back(record->Record.WithInferredAmounts());
      }
    }
    return std::make_shared<const RecordList>(std::move(parsed));
  }();
  return records;
}

std::shared_ptr<const RegisterAccountIndex> Accounts() {
  static const std::shared_ptr<const RegisterAccountIndex> index =
      RegisterAccountIndex::Build(*Records());
  return index;
}

std::shared_ptr<const FuzzySearchIndex> Index() {
  static const std::shared_ptr<const FuzzySearchIndex> index =
      RegisterQuery::BuildSearchIndex(*Records(), Accounts());
  return index;
}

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
  const auto records = Records();
  for (auto _ : state) {
    auto index = RegisterAccountIndex::Build(*records);
    benchmark::DoNotOptimize(index.get());
  }
}
BENCHMARK(BM_RegisterAccountIndex)->Unit(benchmark::kMillisecond);

// Opening: every record, newest first, no search.
void BM_RegisterOpen(benchmark::State& state) {
  const auto records = Records();
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, AllAccounts(), nullptr, Accounts());
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK(BM_RegisterOpen)->Unit(benchmark::kMillisecond);

// The searchable texts of a journal snapshot, computed once per snapshot (on the first search),
// over the snapshot's account index (which the first pass has built by then).
void BM_RegisterSearchIndex(benchmark::State& state) {
  const auto records = Records();
  const auto accounts = Accounts();
  for (auto _ : state) {
    auto index = RegisterQuery::BuildSearchIndex(*records, accounts);
    benchmark::DoNotOptimize(index.get());
  }
}
BENCHMARK(BM_RegisterSearchIndex)->Unit(benchmark::kMillisecond);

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
void BM_RegisterSortByPayee(benchmark::State& state) {
  const auto records = Records();
  RegisterQueryResult result;
  for (auto _ : state) {
    result = RegisterQuery::Run(records, AllAccounts(), nullptr, Accounts());
    RegisterQuery::SortByColumn(result, QStringLiteral("Payee"), true);
    benchmark::DoNotOptimize(result.Filtered.data());
  }
  Report(state, result);
}
BENCHMARK(BM_RegisterSortByPayee)->Unit(benchmark::kMillisecond);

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
      rows.push_back(std::make_unique<RecordRowViewModel>(
          context, (*records)[result.Filtered[i]], QStringLiteral("Bank:Checking")));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_RegisterFirstRowsOnUiThread)->Unit(benchmark::kMillisecond);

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
