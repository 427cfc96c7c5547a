#include "Infrastructure/Persistence/LoadedRecords.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>
#include <thread>
#include <utility>

#include "Common/MemoryTuning.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"

namespace quintavel {

namespace {

// While a load fills a stretch, its pages a little ahead of the end are mapped in on another
// thread, so the thread handing on the records in order does not stop at each fresh page. Only
// reserved room is touched, at most one step beyond the last record.
void PrefaultAhead(const std::vector<Record>& records) {
  constexpr std::size_t kStep = 1024;
  const std::size_t size = records.size();
  if (size % kStep != 0 || records.capacity() < size + 2 * kStep) return;
  PrefaultAsync(records.data() + size + kStep, records.data() + size + 2 * kStep);
}

// The room a stretch will not fill (the next file's records go to a stretch of their own) goes
// back: the pages a little past its end were mapped in ahead, as large pages where the system
// gives them.
void GiveBackUnusedRoom(const std::vector<Record>& records) {
  DiscardPages(records.data() + records.size(), records.data() + records.capacity());
}

}  // namespace

void LoadedRecords::Expect(std::size_t count) {
  if (!stretches_.empty()) {
    const std::vector<Record>& last = stretches_.back();
    if (last.capacity() - last.size() >= count) return;
  }
  if (stretches_.empty() || !stretches_.back().empty()) {
    if (!stretches_.empty()) GiveBackUnusedRoom(stretches_.back());
    stretches_.emplace_back();
  }
  std::vector<Record>& stretch = stretches_.back();
  // Room never written to takes no memory.
  stretch.reserve(std::max(count, kFewestPerStretch));
  AdviseLargePages(stretch.data(), stretch.capacity() * sizeof(Record));
}

std::vector<Record>& LoadedRecords::Last() {
  if (stretches_.empty() || stretches_.back().size() == stretches_.back().capacity()) {
    // Fewer records were expected than came: the next stretch grows with what was read, so a
    // long file of short records ends in a few stretches, not many.
    Expect(std::max(kFewestPerStretch, size_ / 4));
  }
  return stretches_.back();
}

void LoadedRecords::Add(Record&& record) {
  std::vector<Record>& stretch = Last();
  PrefaultAhead(stretch);
  stretch.push_back(std::move(record));
  ++size_;
}

bool LoadedRecords::MakeIdsUnique() {
  // Where each stretch starts in reading order, to visit any range of positions.
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (const std::vector<Record>& stretch : stretches_) {
    starts.push_back(at);
    at += stretch.size();
  }
  const bool distinct =
      IdsAreDistinct(size_, [&](std::size_t begin, std::size_t end, const auto& visit) {
        std::size_t s = static_cast<std::size_t>(
            std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin() - 1);
        for (std::size_t i = begin; i < end; ++s) {
          const std::vector<Record>& stretch = stretches_[s];
          const std::size_t last = std::min(end, starts[s] + stretch.size());
          for (; i < last; ++i) visit(stretch[i - starts[s]].Id);
        }
      });
  if (distinct) return false;
  QSet<RecordId> taken;
  taken.reserve(static_cast<qsizetype>(size_));
  bool changed = false;
  for (std::vector<Record>& stretch : stretches_) changed |= GiveUniqueIds(stretch, taken);
  return changed;
}

bool GiveUniqueIds(std::vector<Record>& records, QSet<RecordId>& taken) {
  bool changed = false;
  for (Record& record : records) {
    if (!taken.contains(record.Id)) {
      taken.insert(record.Id);
      continue;
    }
    const QString key = JournalParser::WrittenContentKey(record);
    for (int occurrence = 1;; ++occurrence) {
      const RecordId id = RecordId::FromContent(key, occurrence);
      if (!taken.contains(id)) {
        record.Id = id;
        taken.insert(id);
        changed = true;
        break;
      }
    }
  }
  return changed;
}

RecordList LoadedRecords::TakeSorted(const QStringList& files) {
  const journal_order::RecordOrder order(files);
  const auto before = [&order](const Record& a, const Record& b) { return order.Before(a, b); };
  // Journals kept in year files, or written in date order, arrive sorted: a look saves moving
  // every record.
  bool sorted = true;
  const Record* previous = nullptr;
  for (const std::vector<Record>& stretch : stretches_) {
    if (stretch.empty()) continue;
    if ((previous && before(stretch.front(), *previous)) ||
        !std::is_sorted(stretch.begin(), stretch.end(), before)) {
      sorted = false;
      break;
    }
    previous = &stretch.back();
  }
  if (sorted) return Join();
  std::vector<Record> all = Flatten();
  std::stable_sort(all.begin(), all.end(), before);
  return RecordList(std::move(all));
}

RecordList LoadedRecords::TakeUnsorted() { return Join(); }

RecordList LoadedRecords::Join() {
  std::vector<std::vector<Record>> stretches = std::exchange(stretches_, {});
  size_ = 0;
  std::erase_if(stretches, [](const std::vector<Record>& stretch) { return stretch.empty(); });
  if (stretches.empty()) return RecordList();
  GiveBackUnusedRoom(stretches.back());
  if (stretches.size() == 1) return RecordList(std::move(stretches.front()));
  std::size_t total = 0;
  for (const std::vector<Record>& stretch : stretches) total += stretch.size();
  // Each stretch's array is shared by the list as it lies; only a stretch too short to stand as
  // a piece of its own is copied.
  RecordList::Builder joined(total);
  for (std::vector<Record>& stretch : stretches) {
    const RecordList part(std::move(stretch));
    joined.AppendFrom(part, 0, part.size());
  }
  return std::move(joined).Build();
}

std::vector<Record> LoadedRecords::Flatten() {
  std::vector<std::vector<Record>> stretches = std::exchange(stretches_, {});
  if (stretches.size() == 1) {
    size_ = 0;
    return std::move(stretches.front());
  }
  std::vector<Record> all;
  all.reserve(size_);
  size_ = 0;
  for (std::vector<Record>& stretch : stretches) {
    std::move(stretch.begin(), stretch.end(), std::back_inserter(all));
    stretch = {};
  }
  return all;
}

}  // namespace quintavel
