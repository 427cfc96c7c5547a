#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "Domain/Entities/Record.h"

namespace quintavel {

// An immutable list of records, read like a const std::vector<Record> (positions, iterators in
// order, size) but kept in pieces that lists made from one another share. A list made from
// another with a few records changed (an edit of a loaded journal) shares every piece the change
// does not touch, so it copies a few hundred records, not all of them; and letting go of the old
// list frees only what the new one no longer holds.
//
// Every piece but the last holds at least kShortest records, so finding a position takes one
// look-up in a table of blocks and at most one step.
class RecordList {
  struct Piece {
    // The piece's first record; shares ownership of the array it lies in.
    std::shared_ptr<const Record> first;
    // The list position of that record.
    std::size_t begin = 0;
    std::size_t count = 0;
  };

 public:
  // A piece shorter than this is copied into its neighbour instead of being shared.
  static constexpr std::size_t kShortest = 256;
  // How long the pieces of a list made from one array are.
  static constexpr std::size_t kPieceLength = 1024;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = const Record*;
    using reference = const Record&;

    const_iterator() = default;

    reference operator*() const noexcept { return *at_; }
    pointer operator->() const noexcept { return at_; }
    reference operator[](difference_type n) const noexcept {
      return (*list_)[index_ + static_cast<std::size_t>(n)];
    }

    const_iterator& operator++() noexcept {
      ++index_;
      if (++at_ == piece_end_) Seek();
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    const_iterator& operator--() noexcept {
      --index_;
      if (at_ != nullptr && index_ >= piece_begin_) {
        --at_;
      } else {
        Seek();
      }
      return *this;
    }
    const_iterator operator--(int) noexcept {
      const_iterator before = *this;
      --*this;
      return before;
    }
    const_iterator& operator+=(difference_type n) noexcept {
      index_ += static_cast<std::size_t>(n);
      Seek();
      return *this;
    }
    const_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) noexcept {
      return it += n;
    }
    friend const_iterator operator+(difference_type n, const_iterator it) noexcept {
      return it += n;
    }
    friend const_iterator operator-(const_iterator it, difference_type n) noexcept {
      return it -= n;
    }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.index_ == b.index_;
    }
    friend std::strong_ordering operator<=>(const const_iterator& a,
                                            const const_iterator& b) noexcept {
      return a.index_ <=> b.index_;
    }

    // The position in the list.
    std::size_t Index() const noexcept { return index_; }

   private:
    friend class RecordList;
    const_iterator(const RecordList* list, std::size_t index) noexcept
        : list_(list), index_(index) {
      Seek();
    }
    void Seek() noexcept;

    const RecordList* list_ = nullptr;
    std::size_t index_ = 0;
    const Record* at_ = nullptr;
    const Record* piece_end_ = nullptr;
    std::size_t piece_begin_ = 0;
  };
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;
  using value_type = Record;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const Record&;
  using const_reference = const Record&;

  RecordList() = default;
  // The records of `records`, in pieces over that one array (nothing is copied when it is
  // moved in).
  RecordList(std::vector<Record>&& records);  // NOLINT(google-explicit-constructor)
  // Copies the records.
  RecordList(const std::vector<Record>& records)  // NOLINT(google-explicit-constructor)
      : RecordList(std::vector<Record>(records)) {}
  RecordList(std::initializer_list<Record> records) : RecordList(std::vector<Record>(records)) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Record& operator[](std::size_t i) const noexcept {
    const Block& block = blocks_[i >> kBlockBits];
    const std::size_t offset = i & kBlockMask;
    return offset < block.split ? block.first[offset] : block.second[offset - block.split];
  }
  // Throws std::out_of_range past the end.
  const Record& at(std::size_t i) const;
  const Record& front() const noexcept { return (*this)[0]; }
  const Record& back() const noexcept { return (*this)[size_ - 1]; }

  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size_); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  std::vector<Record> ToVector() const { return {begin(), end()}; }

  // How many arrays of records the list is kept in.
  std::size_t PieceCount() const noexcept { return pieces_.size(); }
  // Whether the record at `i` of this list is the very record (not a copy) at `j` of `other`.
  bool SharesRecord(std::size_t i, const RecordList& other, std::size_t j) const noexcept {
    return &(*this)[i] == &other[j];
  }

  friend bool operator==(const RecordList& a, const RecordList& b);

  // Makes a list from stretches of other lists and single records, in order.
  class Builder {
   public:
    // `expected`: about how many records the list will hold.
    explicit Builder(std::size_t expected = 0);
    // The `count` records of `from` from position `begin`: shared with it where they lie in
    // long enough stretches, copied where not.
    void AppendFrom(const RecordList& from, std::size_t begin, std::size_t count);
    void Append(Record record);
    std::size_t size() const noexcept { return size_ + pending_.size(); }
    RecordList Build() &&;

   private:
    void AppendShared(Piece slice);
    void Flush();

    std::vector<Piece> pieces_;
    std::vector<Record> pending_;
    std::size_t size_ = 0;
  };

 private:
  static constexpr unsigned kBlockBits = 8;
  static constexpr std::size_t kBlockMask = (std::size_t{1} << kBlockBits) - 1;
  // A block is never longer than the shortest piece, so it lies in at most two pieces.
  static_assert((std::size_t{1} << kBlockBits) <= kShortest);

  // Where the records of one block of positions lie: the first `split` from `first` on, the
  // rest from `second` on. Looking a position up reads one block and the record.
  struct Block {
    const Record* first = nullptr;
    const Record* second = nullptr;
    std::size_t split = 0;
    // The piece the block's first position lies in.
    std::size_t piece = 0;
  };

  const Piece& PieceAt(std::size_t i) const noexcept {
    std::size_t p = blocks_[i >> kBlockBits].piece;
    while (pieces_[p].begin + pieces_[p].count <= i) ++p;
    return pieces_[p];
  }
  void IndexBlocks();

  std::vector<Piece> pieces_;
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

inline void RecordList::const_iterator::Seek() noexcept {
  if (list_ == nullptr || index_ >= list_->size_) {
    at_ = nullptr;
    piece_end_ = nullptr;
    return;
  }
  const Piece& piece = list_->PieceAt(index_);
  at_ = piece.first.get() + (index_ - piece.begin);
  piece_end_ = piece.first.get() + piece.count;
  piece_begin_ = piece.begin;
}

}  // namespace quintavel
