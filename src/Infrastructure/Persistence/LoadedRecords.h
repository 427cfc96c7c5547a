#pragma once

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

// Whether no two of the `count` ids that `each_id(visit)` hands to `visit` are equal, told
// without a set of every id: ids read from a journal are digests, so eight of their bytes are as
// good as random; spread into buckets by their top bits and each bucket sorted on its own, equal
// keys come side by side. False also for two ids that only share those bytes (rare): the caller
// then looks exactly.
template <class EachId>
bool IdsAreDistinct(std::size_t count, const EachId& each_id) {
  if (count < 2) return true;
  const int bits = std::max(1, static_cast<int>(std::bit_width(count / 64)));
  const std::size_t buckets = std::size_t{1} << bits;
  const auto bucket_of = [bits](std::uint64_t key) {
    return static_cast<std::size_t>(key >> (64 - bits));
  };
  std::vector<std::uint64_t> keys;
  keys.reserve(count);
  std::vector<std::uint32_t> starts(buckets + 1, 0);
  each_id([&](const RecordId& id) {
    // The last eight bytes: digest bytes for an id made from content, random ones for a fresh
    // id (whose first bytes are its time).
    std::uint64_t key = 0;
    std::memcpy(&key, id.Bytes().data() + 8, sizeof key);
    keys.push_back(key);
    ++starts[bucket_of(key) + 1];
  });
  for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
  std::vector<std::uint64_t> spread(keys.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (const std::uint64_t key : keys) spread[next[bucket_of(key)]++] = key;
  for (std::size_t b = 0; b < buckets; ++b) {
    const auto begin = spread.begin() + starts[b];
    const auto end = spread.begin() + starts[b + 1];
    std::sort(begin, end);
    if (std::adjacent_find(begin, end) != end) return false;
  }
  return true;
}

// The records a load reads, in reading order, kept in stretches that never move: one list grown
// by reallocation would move every record read so far each time it grows, and hold them twice
// meanwhile, once per file of a folder of year files.
class LoadedRecords {
 public:
  // Room for about `count` more records, in a stretch of their own unless the last one has it.
  void Expect(std::size_t count);
  void Add(Record&& record);

  std::size_t size() const noexcept { return size_; }

  // Gives every record an id no other record of the load has. The parser counts look-alike
  // records per file, so identical records in two files come with the same id; the later one
  // takes the next occurrence of its content key instead.
  void MakeIdsUnique();

  // The records as one list, sorted by date, then by the order of `files` (the walk's), then by
  // place in the file. Empties this.
  RecordList TakeSorted(const QStringList& files);
  // The records as one list in reading order. Empties this.
  RecordList TakeUnsorted();

 private:
  // A stretch takes at least this many records, so that a load of many small files does not
  // end in a list of many tiny arrays.
  static constexpr std::size_t kFewestPerStretch = 4096;

  std::vector<Record>& Last();
  RecordList Join();
  std::vector<Record> Flatten();
  std::vector<std::vector<Record>> stretches_;
  std::size_t size_ = 0;
};

}  // namespace quintavel
