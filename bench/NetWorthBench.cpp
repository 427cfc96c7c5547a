// The net-worth report's history over a large journal: month-end snapshots across every month of
// a generated 100k-transaction journal, plain and converted into USD through its price directives.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <variant>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/NetWorthCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

// The span is taken from the first and last record in parse order, not from a search for the
// smallest and largest date, so it covers the journal only when the records are in date order.
struct Journal {
  std::vector<Record> records;
  std::vector<Price> prices;
  QDate first, last;
};

// Built on the first call and shared by both benchmarks, which call it before their loops, so
// generating and parsing are not timed. The fixed seed 3 gives them the same records to work on.
const Journal& Journal100k() {
  static const Journal journal = [] {
    const std::string generated = bench::JournalGenerator(3).Generate(100'000);
    const QByteArray text(generated.data(), static_cast<qsizetype>(generated.size()));
    Journal result;
    JournalParser::Parse(text, QStringLiteral("/journal/main.journal"),
                         [&result](ParseResult&& parsed) {
                           if (auto* record = std::get_if<RecordParseResult>(&parsed)) {
                             // Amounts are inferred here, once per record, which keeps that work
                             // out of the measured history calculation.
                             result.records.push_back(record->Record.WithInferredAmounts());
                           } else if (auto* price = std::get_if<PriceParseResult>(&parsed)) {
                             result.prices.push_back(price->Price);
                           }
                           return true;
                         });
    // Needs at least one parsed record, as front and back of an empty vector are undefined.
    result.first = result.records.front().Date;
    result.last = result.records.back().Date;
    return result;
  }();
  return journal;
}

void BM_NetWorthHistory100k(benchmark::State& state) {
  const Journal& journal = Journal100k();
  std::size_t months = 0;
  // The list is made before the loop, so an iteration times the calculation alone.
  const RecordList records(journal.records);
  for (auto _ : state) {
    const auto history = NetWorthSnapshot::CalculateHistory(records, journal.first, journal.last);
    months = history.size();
    // Keeps the compiler from dropping a history whose contents nothing else reads.
    benchmark::DoNotOptimize(history.data());
  }
  state.counters["records"] = static_cast<double>(journal.records.size());
  state.counters["months"] = static_cast<double>(months);
}
BENCHMARK(BM_NetWorthHistory100k)->Unit(benchmark::kMillisecond);

void BM_ItemizedNetWorthHistory100k(benchmark::State& state) {
  const Journal& journal = Journal100k();
  // Prepared once from all parsed prices, so an iteration pays for looking rates up and
  // converting, not for constructing this object.
  const HistoricalRates rates(journal.prices);
  std::size_t months = 0;
  const RecordList records(journal.records);
  for (auto _ : state) {
    const auto history = ItemizedNetWorthSnapshot::CalculateHistory(
        records, journal.first, journal.last, QStringLiteral("USD"), rates);
    months = history.size();
    benchmark::DoNotOptimize(history.data());
  }
  state.counters["records"] = static_cast<double>(journal.records.size());
  state.counters["months"] = static_cast<double>(months);
}
BENCHMARK(BM_ItemizedNetWorthHistory100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
