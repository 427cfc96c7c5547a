// Where each file's records stand in the loaded list: the same whether the list is looked
// through in one pass or in stretches side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "Infrastructure/Persistence/JournalRecordOrder.h"

namespace quintavel {
namespace {

using journal_order::FullPath;
using journal_order::PositionsByFile;

// One pass: each file's positions, by offset in the file.
std::map<QString, std::vector<std::size_t>> PlainPositions(const RecordList& records) {
  std::map<QString, std::vector<std::size_t>> by_path;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].Source) by_path[FullPath(records[i].Source->File)].push_back(i);
  }
  for (auto& [path, positions] : by_path) {
    std::sort(positions.begin(), positions.end(), [&records](std::size_t a, std::size_t b) {
      return records[a].Source->StartOffset < records[b].Source->StartOffset;
    });
  }
  return by_path;
}

TEST(JournalRecordOrderTest, PositionsTakenInStretchesAreThoseOfOnePass) {
  // Long enough to be taken in several stretches. "a" is in date order and its name comes in
  // several copies (one per part of a long file read side by side) that alternate near the
  // stretches' edges; "b" is spelled two ways; "c" lists its records out of the list's order;
  // some records have no file.
  const QString a = QStringLiteral("/journal/a.journal");
  const QString b = QStringLiteral("/journal/./b.journal");
  const QString b_again = QStringLiteral("/journal/b.journal");
  const QString c = QStringLiteral("/journal/c.journal");
  std::vector<QString> a_copies;
  for (int k = 0; k < 7; ++k) a_copies.emplace_back(a.constData(), a.size());
  std::mt19937 random(7);
  std::vector<Record> records;
  std::int64_t a_offset = 0;
  std::int64_t b_offset = 0;
  std::vector<std::int64_t> c_offsets;
  constexpr int kCount = 300'000;
  for (int i = 0; i < kCount / 3; ++i) c_offsets.push_back(i * 50);
  std::shuffle(c_offsets.begin(), c_offsets.end(), random);
  std::size_t next_c = 0;
  for (int i = 0; i < kCount; ++i) {
    Record record;
    switch (random() % 7) {
      case 0:
      case 1:
      case 2:
        record.Source = SourceLocation{.File = a_copies[(a_offset / 40'000) % a_copies.size()],
                                       .StartOffset = a_offset};
        a_offset += 100;
        break;
      case 3:
      case 4:
        record.Source = SourceLocation{.File = (i % 2 == 0) ? b : b_again, .StartOffset = b_offset};
        b_offset += 80;
        break;
      case 5:
        if (next_c < c_offsets.size()) {
          record.Source = SourceLocation{.File = c, .StartOffset = c_offsets[next_c++]};
        }
        break;
      default:
        break;
    }
    records.push_back(std::move(record));
  }
  const RecordList list(std::move(records));
  const JournalSnapshot::FilePositions positions = PositionsByFile(list);
  const std::map<QString, std::vector<std::size_t>> expected = PlainPositions(list);
  ASSERT_EQ(positions.size(), static_cast<qsizetype>(expected.size()));
  for (const auto& [path, in_file] : expected) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(positions.contains(path));
    EXPECT_EQ(*positions.value(path), in_file);
  }
}

}  // namespace
}  // namespace quintavel
