// Record ids: the SHA-256 of texts the length of a record's content key, one at a time and many
// at once, by each way this processor has.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <vector>

#include "Common/Sha256.h"

namespace quintavel {
namespace {

// Hashes one generated set of 1,024 keys with Qt's one-shot SHA-256 and with each Sha256 method,
// so the rates can be compared. The keys run from 90 to 133 bytes, which is two or three SHA-256
// blocks once padded, so neighbouring inputs can differ in block count. Both benchmarks build the
// keys before the timed loop and count keys, not passes, as items.
std::vector<QByteArray> ContentKeys() {
  std::vector<QByteArray> keys;
  for (int i = 0; i < 1024; ++i) {
    keys.push_back(QByteArray("2024-03-") + QByteArray::number(10 + i % 20) +
                   "|Grocery store number " + QByteArray::number(i) +
                   "||Expenses:Food:Groceries:" + QByteArray(i % 40, 'x') +
                   "|Assets:Bank:Checking:-" + QByteArray::number(i) + ".25 EUR");
  }
  return keys;
}

void BM_Sha256_QtOneAtATime(benchmark::State& state) {
  const std::vector<QByteArray> keys = ContentKeys();
  for (auto _ : state) {
    for (const QByteArray& key : keys) {
      benchmark::DoNotOptimize(QCryptographicHash::hash(key, QCryptographicHash::Sha256));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_Sha256_QtOneAtATime);

void BM_Sha256_Each(benchmark::State& state) {
  const auto method = static_cast<Sha256::Method>(state.range(0));
  // Leaves before any hashing, so a method the processor lacks shows as an error row and the other
  // methods still run.
  if (!Sha256::Supports(method)) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::vector<QByteArray> keys = ContentKeys();
  // The views only point into the byte arrays of keys, so keys must stay alive and unchanged while
  // the loop runs.
  const std::vector<QByteArrayView> views(keys.begin(), keys.end());
  std::vector<Sha256::Digest> digests(keys.size());
  for (auto _ : state) {
    Sha256::OfEachWith(method, views.data(), views.size(), digests.data());
    benchmark::DoNotOptimize(digests.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_Sha256_Each)
    ->Arg(static_cast<int>(Sha256::Method::ShaInstructions))
    ->Arg(static_cast<int>(Sha256::Method::Lanes))
    ->Arg(static_cast<int>(Sha256::Method::Portable));

}  // namespace
}  // namespace quintavel
