// The plan screen's budget over a large journal: the budget state of one month on its own, and of
// each of 60 consecutive months (what a user paging through five years asks for), and the
// uncategorized envelope, over 100k generated records with their prices as the market rates.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/BudgetTimeline.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

struct Journal {
  RecordList records;
  std::vector<AccountPath> categories;
  HistoricalRates rates;
  YearMonth last;
};

const Journal& Journal100k() {
  static const Journal journal = [] {
    const std::string generated = bench::JournalGenerator(7).Generate(100'000);
    const QByteArray text(generated.data(), static_cast<qsizetype>(generated.size()));
    std::vector<Record> records;
    std::vector<AccountPath> categories;
    std::vector<Price> prices;
    JournalParser::Parse(text, QStringLiteral("/journal/main.journal"), [&](ParseResult&& result) {
      if (auto* record = std::get_if<RecordParseResult>(&result)) {
        records.push_back(record->Record.WithInferredAmounts());
      } else if (auto* account = std::get_if<AccountParseResult>(&result)) {
        if (account->Account.Path.InferType().GetKind() == AccountType::Kind::Expense) {
          categories.push_back(account->Account.Path);
        }
      } else if (auto* price = std::get_if<PriceParseResult>(&result)) {
        prices.push_back(price->Price);
      }
      return true;
    });
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.Date < b.Date; });
    const YearMonth last = YearMonth::From(records.back().Date);
    return Journal{std::move(records), std::move(categories), HistoricalRates(prices), last};
  }();
  return journal;
}

void BM_BudgetStateOneMonth(benchmark::State& state) {
  const Journal& journal = Journal100k();
  for (auto _ : state) {
    BudgetState budget = BudgetCalculator::GetBudgetState(journal.records, journal.categories,
                                                          journal.last, "USD", &journal.rates);
    benchmark::DoNotOptimize(budget);
  }
  state.counters["records"] = static_cast<double>(journal.records.size());
  state.counters["categories"] = static_cast<double>(journal.categories.size());
}
BENCHMARK(BM_BudgetStateOneMonth)->Unit(benchmark::kMillisecond);

// The same month without market rates: no currency exposures, so this is the envelopes and Ready
// to Assign alone.
void BM_BudgetStateOneMonthNoExposures(benchmark::State& state) {
  const Journal& journal = Journal100k();
  for (auto _ : state) {
    BudgetState budget = BudgetCalculator::GetBudgetState(journal.records, journal.categories,
                                                          journal.last, "USD", nullptr);
    benchmark::DoNotOptimize(budget);
  }
}
BENCHMARK(BM_BudgetStateOneMonthNoExposures)->Unit(benchmark::kMillisecond);

// The uncategorized envelope of the same month, which the plan screen shows beside the budget.
void BM_UncategorizedStateOneMonth(benchmark::State& state) {
  const Journal& journal = Journal100k();
  for (auto _ : state) {
    CategoryState uncategorized = BudgetCalculator::GetUncategorizedState(
        journal.records, journal.last, "USD", &journal.rates);
    benchmark::DoNotOptimize(uncategorized);
  }
}
BENCHMARK(BM_UncategorizedStateOneMonth)->Unit(benchmark::kMillisecond);

void BM_BudgetStates60Months(benchmark::State& state) {
  const Journal& journal = Journal100k();
  for (auto _ : state) {
    for (YearMonth month = journal.last.AddMonths(-59); month <= journal.last;
         month = month.Next()) {
      BudgetState budget = BudgetCalculator::GetBudgetState(journal.records, journal.categories,
                                                            month, "USD", &journal.rates);
      benchmark::DoNotOptimize(budget);
    }
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_BudgetStates60Months)->Unit(benchmark::kMillisecond);

// The plan screen's path: the timeline is made once per journal snapshot (one pass over the
// records), then each month is read from it.
std::shared_ptr<const RecordList> SharedRecords() {
  static const auto records = std::make_shared<const RecordList>(Journal100k().records);
  return records;
}

std::shared_ptr<const IRateSource> SharedRates() {
  static const auto rates = std::make_shared<const HistoricalRates>(Journal100k().rates);
  return rates;
}

void BM_BudgetTimelineBuild(benchmark::State& state) {
  const Journal& journal = Journal100k();
  const auto records = SharedRecords();
  const auto rates = SharedRates();
  for (auto _ : state) {
    BudgetTimeline timeline(records, journal.categories, "USD", rates);
    benchmark::DoNotOptimize(timeline);
  }
}
BENCHMARK(BM_BudgetTimelineBuild)->Unit(benchmark::kMillisecond);

void BM_BudgetTimelineOneMonth(benchmark::State& state) {
  const Journal& journal = Journal100k();
  const BudgetTimeline timeline(SharedRecords(), journal.categories, "USD", SharedRates());
  for (auto _ : state) {
    BudgetState budget = timeline.GetBudgetState(journal.last);
    benchmark::DoNotOptimize(budget);
    CategoryState uncategorized = timeline.GetUncategorizedState(journal.last);
    benchmark::DoNotOptimize(uncategorized);
  }
}
BENCHMARK(BM_BudgetTimelineOneMonth)->Unit(benchmark::kMillisecond);

// Sixty months including the timeline's making.
void BM_BudgetTimeline60Months(benchmark::State& state) {
  const Journal& journal = Journal100k();
  const auto records = SharedRecords();
  const auto rates = SharedRates();
  for (auto _ : state) {
    const BudgetTimeline timeline(records, journal.categories, "USD", rates);
    for (YearMonth month = journal.last.AddMonths(-59); month <= journal.last;
         month = month.Next()) {
      BudgetState budget = timeline.GetBudgetState(month);
      benchmark::DoNotOptimize(budget);
    }
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_BudgetTimeline60Months)->Unit(benchmark::kMillisecond);

// After an edit of one record the journal holds a new list: unchanged records are copies sharing
// their postings. The timeline of the new list goes on from the previous one's pass; the edit
// replaces the record's postings by an equal copy of them (a new list), at `at` of the records.
void UpdateAfterOneEdit(benchmark::State& state, double at) {
  const Journal& journal = Journal100k();
  const auto records = SharedRecords();
  const BudgetTimeline previous(records, journal.categories, "USD", SharedRates());
  std::vector<Record> copy = records->ToVector();
  const std::size_t position = static_cast<std::size_t>(at * double(copy.size() - 1));
  copy[position] = copy[position].WithPostings(copy[position].Postings.ToVector());
  const auto edited = std::make_shared<const RecordList>(std::move(copy));
  for (auto _ : state) {
    const BudgetTimeline updated(previous, edited);
    benchmark::DoNotOptimize(updated);
    BudgetState budget = updated.GetBudgetState(journal.last);
    benchmark::DoNotOptimize(budget);
  }
  state.counters["reused"] = static_cast<double>(BudgetTimeline(previous, edited).ReusedRecords());
}

void BM_BudgetTimelineUpdateLastMonth(benchmark::State& state) { UpdateAfterOneEdit(state, 1.0); }
BENCHMARK(BM_BudgetTimelineUpdateLastMonth)->Unit(benchmark::kMillisecond);

void BM_BudgetTimelineUpdateMiddle(benchmark::State& state) { UpdateAfterOneEdit(state, 0.5); }
BENCHMARK(BM_BudgetTimelineUpdateMiddle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
