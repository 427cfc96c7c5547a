// Cost of the digest a loaded file keeps of its bytes: made for every file a load reads and
// again for each file an edit re-reads, over a generated 100k-transaction text (about 15 MB).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "Infrastructure/Persistence/FileDigest.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

const QByteArray& Journal100k() {
  static const QByteArray text = [] {
    const std::string generated = bench::JournalGenerator(7).Generate(100'000);
    return QByteArray(generated.data(), static_cast<qsizetype>(generated.size()));
  }();
  return text;
}

void BM_DigestOfJournal100k(benchmark::State& state) {
  const QByteArray& text = Journal100k();
  for (auto _ : state) {
    FileDigest digest = FileDigest::Of(text);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DigestOfJournal100k)->Unit(benchmark::kMillisecond);

// The shared ends of two digests after an edit in the middle.
void BM_SharedEndsOfJournal100k(benchmark::State& state) {
  const QByteArray& text = Journal100k();
  QByteArray edited = text;
  edited[edited.size() / 2] = '#';
  const FileDigest before = FileDigest::Of(text);
  const FileDigest after = FileDigest::Of(edited);
  for (auto _ : state) {
    auto ends = FileDigest::SharedEnds(before, after);
    benchmark::DoNotOptimize(ends);
  }
}
BENCHMARK(BM_SharedEndsOfJournal100k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quintavel
