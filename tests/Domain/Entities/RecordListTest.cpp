#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Domain/Entities/RecordList.h"

namespace quintavel {
namespace {

Record Numbered(int n) {
  Record record;
  record.Date = QDate(2020, 1, 1).addDays(n / 10);
  record.Payee = QString::number(n);
  return record;
}

std::vector<Record> NumberedRecords(int from, int count) {
  std::vector<Record> records;
  for (int n = from; n < from + count; ++n) records.push_back(Numbered(n));
  return records;
}

std::vector<QString> Payees(const RecordList& list) {
  std::vector<QString> payees;
  for (const Record& record : list) payees.push_back(record.Payee);
  return payees;
}

std::vector<QString> Payees(const std::vector<Record>& records) {
  std::vector<QString> payees;
  for (const Record& record : records) payees.push_back(record.Payee);
  return payees;
}

TEST(RecordListTest, ReadsLikeTheVectorItWasMadeFromAtEveryLength) {
  for (const int length : {0, 1, 255, 256, 1024, 1025, 1279, 1280, 5000}) {
    SCOPED_TRACE(length);
    const std::vector<Record> records = NumberedRecords(0, length);
    const RecordList list(records);
    ASSERT_EQ(list.size(), records.size());
    EXPECT_EQ(list.empty(), records.empty());
    EXPECT_EQ(Payees(list), Payees(records));
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(list[i].Payee, records[i].Payee) << i;
    }
    // Backwards, and by jumps.
    std::vector<QString> backwards;
    for (auto it = list.rbegin(); it != list.rend(); ++it) backwards.push_back(it->Payee);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, Payees(records));
    for (int step : {7, 300, 1100}) {
      int i = 0;
      for (auto it = list.begin(); i < length; it += step, i += step) {
        ASSERT_EQ(it->Payee, records[i].Payee);
        ASSERT_EQ(it - list.begin(), i);
      }
    }
    if (length > 0) {
      EXPECT_EQ(list.back().Payee, records.back().Payee);
      const auto found =
          std::lower_bound(list.begin(), list.end(), records[length / 2],
                           [](const Record& a, const Record& b) { return a.Date < b.Date; });
      EXPECT_EQ(found->Date, records[length / 2].Date);
      EXPECT_TRUE(found == list.begin() || std::prev(found)->Date < found->Date);
    }
    EXPECT_THROW((void)list.at(records.size()), std::out_of_range);
  }
}

// Lists made from one another by a random series of changes read like vectors changed alike,
// share what the change did not touch, and keep every piece but the last long.
TEST(RecordListTest, EditsShareTheUntouchedRecordsAndReadLikeTheEditedVector) {
  std::mt19937 random(7);
  std::vector<Record> model = NumberedRecords(0, 8'000);
  RecordList list(model);
  int fresh_number = 1'000'000;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    // Take out `gone` records at `at` and put `added` new ones in their place.
    const std::size_t at = random() % (model.size() + 1);
    const std::size_t gone = std::min<std::size_t>(random() % 4, model.size() - at);
    const std::size_t added = random() % 5 == 0 ? random() % 600 : random() % 3;
    RecordList::Builder builder(model.size());
    builder.AppendFrom(list, 0, at);
    std::vector<Record> next(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t k = 0; k < added; ++k) {
      builder.Append(Numbered(fresh_number));
      next.push_back(Numbered(fresh_number++));
    }
    builder.AppendFrom(list, at + gone, list.size() - at - gone);
    next.insert(next.end(), model.begin() + static_cast<std::ptrdiff_t>(at + gone), model.end());
    const RecordList edited = std::move(builder).Build();

    ASSERT_EQ(Payees(edited), Payees(next));
    for (std::size_t i = 0; i < next.size(); ++i) {
      ASSERT_EQ(edited[i].Payee, next[i].Payee);
    }
    // Far from the change the records are the very same ones, not copies (a short last piece
    // is copied, so the end is looked at a piece's length before it).
    if (at > 3000) {
      EXPECT_TRUE(edited.SharesRecord(0, list, 0));
    }
    if (list.size() - at - gone > 3000) {
      const std::size_t back = RecordList::kShortest;
      EXPECT_TRUE(edited.SharesRecord(edited.size() - 1 - back, list, list.size() - 1 - back));
    }
    EXPECT_LE(edited.PieceCount(), edited.size() / RecordList::kShortest + 1);
    model = std::move(next);
    list = edited;
  }
  EXPECT_EQ(list, RecordList(model));
}

TEST(RecordListTest, ABuilderOfSingleRecordsAndShortStretchesMakesLongPieces) {
  const RecordList source(NumberedRecords(0, 3000));
  RecordList::Builder builder;
  std::vector<Record> expected;
  for (int k = 0; k < 40; ++k) {
    builder.Append(Numbered(5000 + k));
    expected.push_back(Numbered(5000 + k));
    builder.AppendFrom(source, static_cast<std::size_t>(k) * 70, 60);
    for (int i = 0; i < 60; ++i) expected.push_back(source[k * 70 + i]);
  }
  const RecordList built = std::move(builder).Build();
  EXPECT_EQ(Payees(built), Payees(expected));
  EXPECT_LE(built.PieceCount(), built.size() / RecordList::kShortest + 1);
  EXPECT_EQ(RecordList::Builder().size(), 0u);
  EXPECT_TRUE(std::move(RecordList::Builder()).Build().empty());
}

}  // namespace
}  // namespace quintavel
