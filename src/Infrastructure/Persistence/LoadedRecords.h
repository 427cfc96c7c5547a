#pragma once

#include <QSet>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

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
  // Whether no two records share an id; checked without a set of every id.
  bool IdsDistinct() const;

  std::vector<std::vector<Record>> stretches_;
  std::size_t size_ = 0;
};

}  // namespace quintavel
