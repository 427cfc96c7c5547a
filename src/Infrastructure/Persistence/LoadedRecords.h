#pragma once

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Common/SideBySide.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

// Whether no two of the `count` ids at positions 0 .. count - 1 are equal, told without a set
// of every id. `visit_range(begin, end, visit)` hands `visit` the ids at positions [begin, end)
// in order (it may pass over positions that hold none); it is called from several threads at
// once for disjoint ranges, twice per range.
//
// Ids read from a journal are digests, so eight of their bytes are as good as random: spread
// into buckets by their top bits (a long list in stretches side by side) and each bucket sorted
// on its own, equal keys come side by side. False also for two ids that only share those bytes
// (rare): the caller then looks exactly.
template <class VisitRange>
bool IdsAreDistinct(std::size_t count, const VisitRange& visit_range) {
  if (count < 2) return true;
  // The last eight bytes: digest bytes for an id made from content, random ones for a fresh id
  // (whose first bytes are its time).
  const auto key_of = [](const RecordId& id) {
    std::uint64_t key = 0;
    std::memcpy(&key, id.Bytes().data() + 8, sizeof key);
    return key;
  };
  const int bits = std::max(1, static_cast<int>(std::bit_width(count / 64)));
  const std::size_t buckets = std::size_t{1} << bits;
  const auto bucket_of = [bits](std::uint64_t key) {
    return static_cast<std::size_t>(key >> (64 - bits));
  };
  constexpr std::size_t kIdsPerStretch = 65'536;
  constexpr std::size_t kMostStretches = 16;
  const std::size_t stretches = std::clamp<std::size_t>(
      std::min<std::size_t>(count / kIdsPerStretch, std::thread::hardware_concurrency()), 1,
      kMostStretches);
  const auto begin_of = [&](std::size_t s) { return count * s / stretches; };
  // Each stretch counts its keys per bucket; then each (bucket, stretch) gets its place, buckets
  // in order, so the stretches spread their keys side by side without sharing a place.
  std::vector<std::uint32_t> places(stretches * buckets, 0);
  RunSideBySide(stretches, [&](std::size_t s) {
    std::uint32_t* const counts = places.data() + s * buckets;
    visit_range(begin_of(s), begin_of(s + 1),
                [&](const RecordId& id) { ++counts[bucket_of(key_of(id))]; });
  });
  std::vector<std::uint32_t> bucket_starts(buckets + 1, 0);
  std::uint32_t at = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucket_starts[b] = at;
    for (std::size_t s = 0; s < stretches; ++s) {
      const std::uint32_t in_bucket = places[s * buckets + b];
      places[s * buckets + b] = at;
      at += in_bucket;
    }
  }
  bucket_starts[buckets] = at;
  std::vector<std::uint64_t> spread(at);
  RunSideBySide(stretches, [&](std::size_t s) {
    std::uint32_t* const next = places.data() + s * buckets;
    visit_range(begin_of(s), begin_of(s + 1), [&](const RecordId& id) {
      const std::uint64_t key = key_of(id);
      spread[next[bucket_of(key)]++] = key;
    });
  });
  std::atomic<bool> repeated = false;
  RunSideBySide(stretches, [&](std::size_t s) {
    for (std::size_t b = buckets * s / stretches; b < buckets * (s + 1) / stretches; ++b) {
      const auto first = spread.begin() + bucket_starts[b];
      const auto last = spread.begin() + bucket_starts[b + 1];
      std::sort(first, last);
      if (std::adjacent_find(first, last) != last) {
        repeated.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return !repeated.load();
}

// Gives each of `records`, in order, an id that `taken` (the ids already in use) does not hold,
// and adds it there: a record whose id is taken gets the next free occurrence of its content
// key, so the later of two look-alikes is the one renumbered.
bool GiveUniqueIds(std::vector<Record>& records, QSet<RecordId>& taken);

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
  // Answers whether any id had to change.
  bool MakeIdsUnique();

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
