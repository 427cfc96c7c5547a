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

// The digest of a file after an edit of one record, made from the one before it: the pieces kept
// at both ends are hashed again to tell they are, at 100k and 1M records (about 150 MB).
void BM_SplicedDigestAfterAnEdit(benchmark::State& state) {
  const std::string generated =
      bench::JournalGenerator(7).Generate(static_cast<int>(state.range(0)));
  const QByteArray text(generated.data(), static_cast<qsizetype>(generated.size()));
  QByteArray edited = text;
  const qsizetype middle = edited.indexOf("\n    ", edited.size() / 2) + 1;
  edited.insert(middle, "    ; a note\n");
  const FileDigest before = FileDigest::Of(text);
  for (auto _ : state) {
    FileDigest digest = FileDigest::Spliced(before, text, edited);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * edited.size());
}
BENCHMARK(BM_SplicedDigestAfterAnEdit)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
