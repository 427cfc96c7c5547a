// The records a load gathers in stretches: joined into one list in reading order or sorted as
// the journal orders them, and look-alikes from different files told apart by their ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/LoadedRecords.h"

namespace quintavel {
namespace loaded_records_test {

const QString kFileA = QStringLiteral("/journal/a.journal");
const QString kFileB = QStringLiteral("/journal/b.journal");

// `count` records, one a day from `first`, each with its own payee.
QByteArray Days(const QDate& first, int count, const QByteArray& payee = "Shop") {
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    text += first.addDays(i).toString(Qt::ISODate).toUtf8() + " " + payee + QByteArray::number(i) +
            "\n    Expenses:Food  $1.00\n    Assets:Bank\n\n";
  }
  return text;
}

std::vector<Record> Read(const QByteArray& text, const QString& file) {
  std::vector<Record> records;
  for (ParseResult& result : JournalParser::ParseAll(text, file)) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      records.push_back(std::move(record->Record));
    }
  }
  return records;
}

// Adds each file's records as a load does, expecting `expected` records per file (fewer than
// come makes the stretches grow).
void AddFiles(LoadedRecords& loaded, const std::vector<std::vector<Record>>& files,
              std::size_t expected) {
  for (const std::vector<Record>& records : files) {
    loaded.Expect(expected);
    for (Record record : records) loaded.Add(std::move(record));
  }
}

TEST(LoadedRecordsTest, StretchesJoinInReadingOrderAndSortAsTheJournalOrdersRecords) {
  const QDate day(2023, 1, 1);
  struct Case {
    const char* name;
    QByteArray a;
    QByteArray b;
    QStringList walk;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"year files in order", Days(day, 5000), Days(day.addYears(1), 7000), {kFileA, kFileB}, 5000},
      {"records more than expected",
       Days(day, 5000),
       Days(day.addYears(1), 7000),
       {kFileA, kFileB},
       10},
      {"later file holds earlier dates",
       Days(day.addYears(1), 5000),
       Days(day, 6000),
       {kFileA, kFileB},
       5000},
      {"same days, files walked b first",
       Days(day, 4500, "A"),
       Days(day, 4500, "B"),
       {kFileB, kFileA},
       4500},
      {"a few records", Days(day, 3), Days(day.addDays(1), 2), {kFileA, kFileB}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<Record>> files = {Read(c.a, kFileA), Read(c.b, kFileB)};
    std::vector<Record> read_order;
    for (const std::vector<Record>& file : files) {
      read_order.insert(read_order.end(), file.begin(), file.end());
    }
    std::vector<Record> sorted = read_order;
    const journal_order::RecordOrder order(c.walk);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&order](const Record& x, const Record& y) { return order.Before(x, y); });

    LoadedRecords unsorted_load;
    AddFiles(unsorted_load, files, c.expected);
    EXPECT_EQ(unsorted_load.size(), read_order.size());
    EXPECT_TRUE(unsorted_load.TakeUnsorted() == RecordList(read_order));
    EXPECT_EQ(unsorted_load.size(), 0u);

    LoadedRecords sorted_load;
    AddFiles(sorted_load, files, c.expected);
    const RecordList list = sorted_load.TakeSorted(c.walk);
    EXPECT_TRUE(list == RecordList(sorted));
    // Every position is found (the list's index of blocks spans the joined stretches).
    for (std::size_t i = 0; i < list.size(); i += 97) EXPECT_EQ(list.at(i), sorted[i]);
  }
}

TEST(LoadedRecordsTest, LookAlikesFromTwoFilesTakeTheNextOccurrencesInReadingOrder) {
  const QByteArray same = "2024-03-01 Bakery\n    Expenses:Food  $2.50\n    Assets:Bank\n\n";
  // Enough records that the ids are checked in several stretches side by side, the look-alikes
  // in different ones.
  const std::vector<Record> a = Read(Days(QDate(1900, 1, 1), 70'000) + same, kFileA);
  // Two look-alikes in b: the parser numbers them 0 and 1 within the file.
  const std::vector<Record> b =
      Read(same + same + Days(QDate(2024, 6, 1), 70'000, "Other"), kFileB);
  LoadedRecords loaded;
  AddFiles(loaded, {a, b}, 5000);
  loaded.MakeIdsUnique();
  const RecordList list = loaded.TakeUnsorted();

  const QString key = JournalParser::WrittenContentKey(a.back());
  ASSERT_EQ(a.back().Id, RecordId::FromContent(key, 0));
  ASSERT_EQ(b[1].Id, RecordId::FromContent(key, 1));
  // a's keeps its id; b's first takes occurrence 1, and then b's second (already 1) takes 2.
  EXPECT_EQ(list[a.size() - 1].Id, RecordId::FromContent(key, 0));
  EXPECT_EQ(list[a.size()].Id, RecordId::FromContent(key, 1));
  EXPECT_EQ(list[a.size() + 1].Id, RecordId::FromContent(key, 2));
  // Every other record keeps the id it was read with.
  for (std::size_t i = 0; i + 1 < a.size(); ++i) EXPECT_EQ(list[i].Id, a[i].Id);
  for (std::size_t i = 2; i < b.size(); ++i) EXPECT_EQ(list[a.size() + i].Id, b[i].Id);
}

TEST(LoadedRecordsTest, DistinctIdsAreLeftAsTheyAre) {
  const std::vector<Record> a = Read(Days(QDate(2024, 1, 1), 6000), kFileA);
  const std::vector<Record> b = Read(Days(QDate(2024, 1, 1), 6000, "Other"), kFileB);
  LoadedRecords loaded;
  AddFiles(loaded, {a, b}, 6000);
  loaded.MakeIdsUnique();
  const RecordList list = loaded.TakeUnsorted();
  ASSERT_EQ(list.size(), a.size() + b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(list[i].Id, a[i].Id);
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(list[a.size() + i].Id, b[i].Id);
}

TEST(LoadedRecordsTest, IdsAreDistinctAnswersForEveryIdGiven) {
  std::vector<RecordId> many;
  // Enough to be spread in several stretches side by side.
  for (int i = 0; i < 300'000; ++i) many.push_back(RecordId::FromContent(QString::number(i)));
  RecordId::ByteArray bytes = many[5].Bytes();
  bytes[0] ^= 1;
  const RecordId same_key(bytes);  // another id with the same last eight bytes
  struct Case {
    const char* name;
    std::vector<RecordId> ids;
    bool distinct;
  };
  std::vector<Case> cases = {
      {"none", {}, true},
      {"one", {many[0]}, true},
      {"many distinct", many, true},
      {"one repeated at the end", many, false},
      {"two of the first", {many[0], many[0]}, false},
      {"same key, other id (looked at exactly by the caller)", many, false},
  };
  cases[3].ids.push_back(many[12'345]);
  // A repeat in the first of the stretches and the other in the last.
  cases.push_back({"repeat across stretches", many, false});
  cases.back().ids.front() = many.back();
  cases[5].ids.push_back(same_key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto visit_range = [&c](std::size_t begin, std::size_t end, const auto& visit) {
      for (std::size_t i = begin; i < end; ++i) visit(c.ids[i]);
    };
    EXPECT_EQ(IdsAreDistinct(c.ids.size(), visit_range), c.distinct);
  }
}

}  // namespace loaded_records_test
}  // namespace quintavel
