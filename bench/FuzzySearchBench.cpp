// The register's search box over a 100k-transaction journal: one two-word query (one word
// misspelt, so the edit-distance rule runs) scored over payee, memo, account names and date.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

#include "Application/Services/FuzzySearchIndex.h"
#include "Application/Services/FuzzySearchService.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

std::shared_ptr<const std::vector<Record>> GeneratedRecords() {
  const std::string text = bench::JournalGenerator().Generate(kTransactions);
  std::vector<Record> records;
  for (ParseResult& result :
       JournalParser::ParseAll(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                               QStringLiteral("bench.journal"))) {
    if (auto* parsed = std::get_if<RecordParseResult>(&result)) {
      records.push_back(std::move(parsed->Record));
    }
  }
  return std::make_shared<const std::vector<Record>>(std::move(records));
}

std::vector<FuzzyField<Record>> RegisterFields() {
  return {
      [](const Record& record) { return record.Payee; },
      [](const Record& record) { return record.Memo().value_or(QString()); },
      [](const Record& record) {
        QStringList names;
        if (record.Postings) {
          for (const Posting& posting : *record.Postings)
            names.append(posting.Account.DisplayName());
        }
        return names.join(u' ');
      },
      [](const Record& record) { return record.Date.toString(Qt::ISODate); },
  };
}

void BM_FuzzySearchTwoWords(benchmark::State& state) {
  static const std::shared_ptr<const std::vector<Record>> records = GeneratedRecords();
  const auto results =
      FuzzySearchService::Search(records, QStringLiteral("groceris market"), RegisterFields());
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::vector<Record> found = results.ToVector();
    kept = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["records"] = static_cast<double>(records->size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FuzzySearchTwoWords)->Unit(benchmark::kMillisecond);

// The same search with the field texts built once (when the journal loads) rather than on every
// keystroke: the selectors only hand out stored texts, so the time left is the scoring itself.
struct SearchEntry {
  std::size_t Index = 0;
  QString Payee;
  QString Memo;
  QString Accounts;
  QString Date;
};

void BM_FuzzySearchTwoWordsPrecomputedFields(benchmark::State& state) {
  static const std::shared_ptr<const std::vector<Record>> records = GeneratedRecords();
  static const std::shared_ptr<const std::vector<SearchEntry>> entries = [] {
    const std::vector<FuzzyField<Record>> fields = RegisterFields();
    std::vector<SearchEntry> built;
    built.reserve(records->size());
    for (std::size_t i = 0; i < records->size(); ++i) {
      const Record& record = (*records)[i];
      built.push_back(
          {i, fields[0](record), fields[1](record), fields[2](record), fields[3](record)});
    }
    return std::make_shared<const std::vector<SearchEntry>>(std::move(built));
  }();
  const auto results =
      FuzzySearchService::Search(entries, QStringLiteral("groceris market"),
                                 std::vector<FuzzyField<SearchEntry>>{
                                     [](const SearchEntry& entry) { return entry.Payee; },
                                     [](const SearchEntry& entry) { return entry.Memo; },
                                     [](const SearchEntry& entry) { return entry.Accounts; },
                                     [](const SearchEntry& entry) { return entry.Date; },
                                 });
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::vector<SearchEntry> found = results.ToVector();
    kept = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["records"] = static_cast<double>(entries->size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FuzzySearchTwoWordsPrecomputedFields)->Unit(benchmark::kMillisecond);

// The index built once per journal snapshot: the field texts are normalised and their words
// indexed, so a keystroke scores only the items that can still match every word.
const std::shared_ptr<const FuzzySearchIndex>& RegisterIndex() {
  static const std::shared_ptr<const FuzzySearchIndex> index = [] {
    static const std::shared_ptr<const std::vector<Record>> records = GeneratedRecords();
    return FuzzySearchIndex::Build(*records, RegisterFields());
  }();
  return index;
}

void BM_FuzzySearchIndexQuery(benchmark::State& state, const char* query) {
  const std::shared_ptr<const FuzzySearchIndex>& index = RegisterIndex();
  const QString text = QString::fromUtf8(query);
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::vector<std::size_t> found = index->Search(text);
    kept = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["records"] = static_cast<double>(index->Size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK_CAPTURE(BM_FuzzySearchIndexQuery, two_words_misspelt, "groceris market")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzySearchIndexQuery, one_word, "pharmacy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzySearchIndexQuery, short_prefix, "ph")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzySearchIndexQuery, accented, "café zoë")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FuzzySearchIndexQuery, date, "2024-03")->Unit(benchmark::kMillisecond);

void BM_FuzzySearchIndexBuild(benchmark::State& state) {
  static const std::shared_ptr<const std::vector<Record>> records = GeneratedRecords();
  const std::vector<FuzzyField<Record>> fields = RegisterFields();
  for (auto _ : state) {
    const auto index = FuzzySearchIndex::Build(*records, fields);
    benchmark::DoNotOptimize(index.get());
  }
  state.counters["records"] = static_cast<double>(records->size());
}
BENCHMARK(BM_FuzzySearchIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quintavel
