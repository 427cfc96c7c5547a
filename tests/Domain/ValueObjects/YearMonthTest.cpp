#include <gtest/gtest.h>

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {
namespace {

TEST(YearMonthTest, AddMonthsCountsAcrossYearsBothWays) {
  struct Case {
    YearMonth start;
    int months;
    YearMonth expected;
  };
  const Case cases[] = {
      {{2024, 12}, 1, {2025, 1}}, {{2024, 1}, -13, {2022, 12}}, {{2024, 1}, -1, {2023, 12}},
      {{2024, 5}, 0, {2024, 5}},  {{2024, 5}, 24, {2026, 5}},   {{2024, 11}, 14, {2026, 1}},
      {{1, 1}, -1, {0, 12}},      {{2024, 3}, -36, {2021, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.ToString().toStdString() + " + " + std::to_string(c.months));
    EXPECT_EQ(c.start.AddMonths(c.months), c.expected);
  }
  EXPECT_EQ((YearMonth{2024, 12}.Next()), (YearMonth{2025, 1}));
  EXPECT_EQ((YearMonth{2024, 6}.Next()), (YearMonth{2024, 7}));
}

TEST(YearMonthTest, FirstAndLastDaysAndContains) {
  const YearMonth february{2024, 2};
  EXPECT_EQ(february.FirstDay(), QDate(2024, 2, 1));
  EXPECT_EQ(february.LastDay(), QDate(2024, 2, 29));
  EXPECT_EQ((YearMonth{2023, 2}.LastDay()), QDate(2023, 2, 28));
  EXPECT_EQ((YearMonth{2024, 12}.LastDay()), QDate(2024, 12, 31));

  EXPECT_TRUE(february.Contains(QDate(2024, 2, 29)));
  EXPECT_TRUE(february.Contains(QDate(2024, 2, 1)));
  EXPECT_FALSE(february.Contains(QDate(2024, 3, 1)));
  EXPECT_FALSE(february.Contains(QDate(2023, 2, 15)));
  EXPECT_FALSE(february.Contains(QDate()));
  EXPECT_EQ(YearMonth::From(QDate(2024, 2, 17)), february);
}

TEST(YearMonthTest, DaysOfAMonthOutsideTheCalendarRangeThrow) {
  for (const YearMonth month : {YearMonth{2024, 0}, YearMonth{2024, 13}, YearMonth{0, 5},
                                YearMonth{10000, 1}, YearMonth{-1, 1}}) {
    SCOPED_TRACE(month.ToString().toStdString());
    EXPECT_THROW(month.FirstDay(), OutOfRangeError);
    EXPECT_THROW(month.LastDay(), OutOfRangeError);
  }
  EXPECT_EQ((YearMonth{1, 1}.FirstDay()), QDate(1, 1, 1));
  EXPECT_EQ((YearMonth{9999, 12}.LastDay()), QDate(9999, 12, 31));
}

TEST(YearMonthTest, OrderedByYearThenMonth) {
  EXPECT_LT((YearMonth{2023, 12}), (YearMonth{2024, 1}));
  EXPECT_LT((YearMonth{2024, 1}), (YearMonth{2024, 2}));
  EXPECT_LT((YearMonth{2024, 1}).CompareTo(YearMonth{2024, 2}), 0);
  EXPECT_GT((YearMonth{2025, 1}).CompareTo(YearMonth{2024, 12}), 0);
  EXPECT_EQ((YearMonth{2024, 7}).CompareTo(YearMonth{2024, 7}), 0);
  EXPECT_NE((YearMonth{2024, 7}), (YearMonth{2024, 8}));
}

TEST(YearMonthTest, PrintsFourDigitYearAndTwoDigitMonth) {
  EXPECT_EQ((YearMonth{2024, 1}.ToString()), "2024-01");
  EXPECT_EQ((YearMonth{987, 11}.ToString()), "0987-11");
}

TEST(YearMonthTest, CurrentIsTodaysMonth) {
  // Read the clock on both sides so a month boundary between the readings cannot fail the test.
  const YearMonth before = YearMonth::From(QDate::currentDate());
  const YearMonth current = YearMonth::Current();
  const YearMonth after = YearMonth::From(QDate::currentDate());
  EXPECT_TRUE(current == before || current == after);
}

}  // namespace
}  // namespace quintavel
