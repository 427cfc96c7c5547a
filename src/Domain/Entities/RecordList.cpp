#include "Domain/Entities/RecordList.h"

#include <algorithm>
#include <stdexcept>

namespace quintavel {

namespace {

// Appends copies of `count` records from `first` to `into`. A copy counts a reference to the
// record's shared texts and details, which lie all over memory: each record's are asked for a few
// records ahead, so the waits for memory overlap.
void CopyRun(const Record* first, std::size_t count, std::vector<Record>& into) {
  constexpr std::size_t kAhead = 8;
  constexpr std::size_t kFarAhead = 24;
  const auto fetch_record = [](const Record* record) {
    const char* bytes = reinterpret_cast<const char*>(record);
    for (std::size_t offset = 0; offset < sizeof(Record); offset += 64) {
      __builtin_prefetch(bytes + offset);
    }
  };
  for (std::size_t k = 0; k < std::min(kFarAhead, count); ++k) fetch_record(first + k);
  for (std::size_t k = 0; k < std::min(kAhead, count); ++k) first[k].PrefetchForCopy();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kFarAhead < count) fetch_record(first + k + kFarAhead);
    if (k + kAhead < count) first[k + kAhead].PrefetchForCopy();
    into.push_back(first[k]);
  }
}

// Pending records are given their own array once this many have gathered.
constexpr std::size_t kLongestPending = 2 * RecordList::kPieceLength;

}  // namespace

RecordList::RecordList(std::vector<Record>&& records) {
  if (records.empty()) return;
  const auto all = std::make_shared<const std::vector<Record>>(std::move(records));
  size_ = all->size();
  pieces_.reserve((size_ + kPieceLength - 1) / kPieceLength);
  for (std::size_t begin = 0; begin < size_; begin += kPieceLength) {
    // The last piece takes a short rest with it, so that only a list shorter than a piece has a
    // piece shorter than kShortest.
    std::size_t count = std::min(kPieceLength, size_ - begin);
    if (size_ - begin - count < kShortest) count = size_ - begin;
    pieces_.push_back(Piece{std::shared_ptr<const Record>(all, all->data() + begin), begin, count});
    if (begin + count == size_) break;
  }
  IndexBlocks();
}

const Record& RecordList::at(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("RecordList::at");
  return (*this)[i];
}

bool operator==(const RecordList& a, const RecordList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void RecordList::IndexBlocks() {
  blocks_.clear();
  blocks_.reserve((size_ + kBlockMask) >> kBlockBits);
  std::size_t p = 0;
  for (std::size_t start = 0; start < size_; start += kBlockMask + 1) {
    while (pieces_[p].begin + pieces_[p].count <= start) ++p;
    const Piece& piece = pieces_[p];
    Block block;
    block.piece = p;
    block.first = piece.first.get() + (start - piece.begin);
    block.split = std::min(kBlockMask + 1, piece.begin + piece.count - start);
    if (block.split <= kBlockMask && p + 1 < pieces_.size()) {
      // Only the last piece may be shorter than a block: the rest of this block lies wholly in
      // the next piece.
      if (pieces_[p + 1].count < kBlockMask + 1 - block.split && p + 2 < pieces_.size()) {
        throw std::logic_error("A piece of a record list is shorter than a block");
      }
      block.second = pieces_[p + 1].first.get();
    }
    blocks_.push_back(block);
  }
}

RecordList::Builder::Builder(std::size_t expected) { pieces_.reserve(expected / kShortest + 4); }

void RecordList::Builder::AppendFrom(const RecordList& from, std::size_t begin, std::size_t count) {
  const std::size_t end = begin + count;
  while (begin < end) {
    const Piece& piece = from.PieceAt(begin);
    const std::size_t skip = begin - piece.begin;
    const std::size_t take = std::min(end, piece.begin + piece.count) - begin;
    AppendShared(
        Piece{std::shared_ptr<const Record>(piece.first, piece.first.get() + skip), 0, take});
    begin += take;
  }
}

void RecordList::Builder::AppendShared(Piece slice) {
  // Records gathered so far are topped up to a piece's least length from the front of the
  // stretch, so that no short piece is left in the middle of the list.
  if (!pending_.empty() && pending_.size() < kShortest) {
    const std::size_t take = std::min(slice.count, kShortest - pending_.size());
    CopyRun(slice.first.get(), take, pending_);
    if (take == slice.count) return;
    slice.first = std::shared_ptr<const Record>(slice.first, slice.first.get() + take);
    slice.count -= take;
  }
  if (slice.count < kShortest) {
    if (pending_.size() + slice.count > kLongestPending) Flush();
    CopyRun(slice.first.get(), slice.count, pending_);
    return;
  }
  Flush();
  slice.begin = size_;
  size_ += slice.count;
  pieces_.push_back(std::move(slice));
}

void RecordList::Builder::Append(Record record) {
  if (pending_.size() >= kLongestPending) Flush();
  pending_.push_back(std::move(record));
}

void RecordList::Builder::Flush() {
  if (pending_.empty()) return;
  // Kept for as long as the list: room it grew into and did not fill is given back.
  if (pending_.capacity() > pending_.size() + pending_.size() / 4) pending_.shrink_to_fit();
  const auto owned = std::make_shared<const std::vector<Record>>(std::move(pending_));
  pending_ = {};
  pieces_.push_back(
      Piece{std::shared_ptr<const Record>(owned, owned->data()), size_, owned->size()});
  size_ += owned->size();
}

RecordList RecordList::Builder::Build() && {
  Flush();
  RecordList list;
  list.pieces_ = std::move(pieces_);
  list.size_ = size_;
  list.IndexBlocks();
  return list;
}

}  // namespace quintavel
