// Cost of reading a journal: the parser over a generated 10k-transaction text held in memory, the
// step that dominates every journal load.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <variant>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

// The byte array copies the generated characters, so it stays valid after the local string is
// gone. Callers fetch it before their loops, which leaves generation out of the timing.
const QByteArray& Journal10k() {
  static const QByteArray text = [] {
    const std::string generated = bench::JournalGenerator(7).Generate(10'000);
    return QByteArray(generated.data(), static_cast<qsizetype>(generated.size()));
  }();
  return text;
}

void BM_ParseJournal10k(benchmark::State& state) {
  const QByteArray& text = Journal10k();
  const QString file = QStringLiteral("/journal/main.journal");
  std::int64_t records = 0;
  for (auto _ : state) {
    // Starting from zero each time makes the count that of one pass, not a running total. The item
    // rate below relies on this: 20 iterations over 10,000 records report 200,000 items.
    records = 0;
    JournalParser::Parse(text, file, [&records](ParseResult&& result) {
      records += std::holds_alternative<RecordParseResult>(result) ? 1 : 0;
      return true;
    });
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ParseJournal10k)->Unit(benchmark::kMillisecond);

// What the loaded journal does with each record after the parse.
void BM_ParseAndInferJournal10k(benchmark::State& state) {
  // Same text as the plain parse, so the difference between the two times is the cost of inferring
  // amounts.
  const QByteArray& text = Journal10k();
  const QString file = QStringLiteral("/journal/main.journal");
  std::int64_t postings = 0;
  for (auto _ : state) {
    postings = 0;
    JournalParser::Parse(text, file, [&postings](ParseResult&& result) {
      if (auto* record = std::get_if<RecordParseResult>(&result)) {
        const Record inferred = record->Record.WithInferredAmounts();
        // Adding up the postings makes the inferred record's contents count towards a result that
        // is kept.
        postings += static_cast<std::int64_t>(inferred.Postings->size());
      }
      return true;
    });
    benchmark::DoNotOptimize(postings);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseAndInferJournal10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
