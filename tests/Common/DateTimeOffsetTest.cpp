#include <gtest/gtest.h>

#include <QDateTime>
#include <QTime>
#include <chrono>
#include <ostream>
#include <string>

#include "Common/DateTimeOffset.h"
#include "Common/Exceptions.h"

namespace quintavel {
namespace {

using std::chrono::minutes;

struct FormatCase {
  std::string name;
  QDate date;
  int hour, minute, second;
  qint64 fraction;
  int offset_minutes;
  QString text;

  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

class DateTimeOffsetFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateTimeOffsetFormatTest, WritesTheRoundTripFormAndReadsItBack) {
  const FormatCase& c = GetParam();
  const DateTimeOffset value(c.date, c.hour, c.minute, c.second, c.fraction,
                             minutes(c.offset_minutes));
  EXPECT_EQ(value.ToRoundTripString(), c.text);
  const auto parsed = DateTimeOffset::TryParse(c.text);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(*parsed == value) << parsed->ToRoundTripString().toStdString();
  EXPECT_EQ(parsed->Offset(), minutes(c.offset_minutes));
  EXPECT_EQ(parsed->Date(), c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeOffsetFormatTest,
    ::testing::Values(FormatCase{"SevenDigitsAndPositiveOffset", QDate(2024, 5, 1), 10, 20, 30,
                                 1234567, 120, "2024-05-01T10:20:30.1234567+02:00"},
                      FormatCase{"SmallFractionKeepsLeadingZeros", QDate(2024, 5, 1), 1, 2, 3, 42,
                                 0, "2024-05-01T01:02:03.0000042+00:00"},
                      FormatCase{"NegativeHalfHourOffset", QDate(2024, 2, 29), 23, 59, 59, 0, -330,
                                 "2024-02-29T23:59:59.0000000-05:30"},
                      FormatCase{"EarliestValue", QDate(1, 1, 1), 0, 0, 0, 0, 0,
                                 "0001-01-01T00:00:00.0000000+00:00"},
                      FormatCase{"LatestValue", QDate(9999, 12, 31), 23, 59, 59, 9999999, 0,
                                 "9999-12-31T23:59:59.9999999+00:00"},
                      FormatCase{"LargestOffsets", QDate(2000, 1, 1), 12, 0, 0, 0, 14 * 60,
                                 "2000-01-01T12:00:00.0000000+14:00"},
                      FormatCase{"SmallestOffset", QDate(2000, 1, 1), 12, 0, 0, 0, -14 * 60,
                                 "2000-01-01T12:00:00.0000000-14:00"}));

struct ParseCase {
  std::string name;
  QString text;
  QString round_trip;  // empty: the text does not parse

  friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

class DateTimeOffsetParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateTimeOffsetParseTest, ReadsIsoFormsAndRefusesTheRest) {
  const ParseCase& c = GetParam();
  const auto parsed = DateTimeOffset::TryParse(c.text);
  if (c.round_trip.isEmpty()) {
    EXPECT_FALSE(parsed.has_value()) << parsed->ToRoundTripString().toStdString();
  } else {
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->ToRoundTripString(), c.round_trip);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeOffsetParseTest,
    ::testing::Values(
        ParseCase{"UtcDesignator", "2024-05-01T10:20:30.5Z", "2024-05-01T10:20:30.5000000+00:00"},
        ParseCase{"BlankForT", "2024-05-01 10:20:30Z", "2024-05-01T10:20:30.0000000+00:00"},
        ParseCase{"NoSeconds", "2024-05-01T10:20+01:00", "2024-05-01T10:20:00.0000000+01:00"},
        ParseCase{"OffsetWithoutColon", "2024-05-01T10:20:30-0130",
                  "2024-05-01T10:20:30.0000000-01:30"},
        ParseCase{"OffsetHoursOnly", "2024-05-01T10:20:30+03", "2024-05-01T10:20:30.0000000+03:00"},
        ParseCase{"SurroundingBlanks", " 2024-05-01T10:20:30.1234567+02:00\n",
                  "2024-05-01T10:20:30.1234567+02:00"},
        ParseCase{"Empty", "", ""}, ParseCase{"Words", "yesterday", ""},
        ParseCase{"ShortMonth", "2024-5-01T10:20:30Z", ""},
        ParseCase{"NoSuchDay", "2023-02-29T10:20:30Z", ""},
        ParseCase{"Hour24", "2024-05-01T24:00:00Z", ""},
        ParseCase{"Minute60", "2024-05-01T10:60:00Z", ""},
        ParseCase{"EightFractionDigits", "2024-05-01T10:20:30.12345678Z", ""},
        ParseCase{"DotWithoutDigits", "2024-05-01T10:20:30.Z", ""},
        ParseCase{"OffsetBeyond14Hours", "2024-05-01T10:20:30+14:01", ""},
        ParseCase{"OffsetMinute60", "2024-05-01T10:20:30+02:60", ""},
        ParseCase{"TrailingText", "2024-05-01T10:20:30+02:00x", ""},
        ParseCase{"TimeWithoutDate", "10:20:30", ""},
        ParseCase{"InstantBeforeTheRange", "0001-01-01T00:00:00+01:00", ""},
        ParseCase{"InstantAfterTheRange", "9999-12-31T23:59:59-01:00", ""},
        ParseCase{"YearZero", "0000-01-01T00:00:00Z", ""}));

TEST(DateTimeOffsetTest, WithoutAnOffsetTheLocalOffsetOfThatTimeApplies) {
  const QDate date(2024, 7, 15);
  const int local = QDateTime(date, QTime(10, 20, 30), Qt::LocalTime).offsetFromUtc() / 60;
  const auto with_time = DateTimeOffset::TryParse(u"2024-07-15T10:20:30");
  ASSERT_TRUE(with_time.has_value());
  EXPECT_EQ(with_time->Offset(), minutes(local));
  EXPECT_EQ(*with_time, DateTimeOffset(date, 10, 20, 30, 0, minutes(local)));

  const auto date_only = DateTimeOffset::TryParse(u"2024-07-15");
  ASSERT_TRUE(date_only.has_value());
  EXPECT_EQ(date_only->Date(), date);
  EXPECT_EQ(date_only->ClockTicks() % DateTimeOffset::kTicksPerDay, 0);
}

TEST(DateTimeOffsetTest, EqualityIsExactWhileUtcTicksCompareInstants) {
  const DateTimeOffset berlin(QDate(2024, 5, 1), 12, 0, 0, 0, minutes(120));
  const DateTimeOffset utc(QDate(2024, 5, 1), 10, 0, 0, 0, minutes(0));
  EXPECT_FALSE(berlin == utc);
  EXPECT_EQ(berlin.UtcTicks(), utc.UtcTicks());
  EXPECT_EQ(berlin.ToUtc(), utc);
}

TEST(DateTimeOffsetTest, OutOfRangeFieldsAndOffsetsAreRefused) {
  const QDate date(2024, 5, 1);
  EXPECT_THROW(DateTimeOffset(date, 24, 0, 0, 0, minutes(0)), OutOfRangeError);
  EXPECT_THROW(DateTimeOffset(date, 0, 0, 60, 0, minutes(0)), OutOfRangeError);
  EXPECT_THROW(DateTimeOffset(date, 0, 0, 0, DateTimeOffset::kTicksPerSecond, minutes(0)),
               OutOfRangeError);
  EXPECT_THROW(DateTimeOffset(date, 0, 0, 0, 0, minutes(14 * 60 + 1)), OutOfRangeError);
  EXPECT_THROW(DateTimeOffset(QDate(), 0, 0, 0, 0, minutes(0)), OutOfRangeError);
  EXPECT_THROW(DateTimeOffset::FromClockTicks(DateTimeOffset::kMaxTicks + 1, minutes(0)),
               OutOfRangeError);
}

TEST(DateTimeOffsetTest, ConvertsToAndFromQDateTimeToTheMillisecond) {
  const DateTimeOffset value(QDate(2024, 5, 1), 10, 20, 30, 1234567, minutes(-90));
  const QDateTime converted = value.ToQDateTime();
  EXPECT_EQ(converted.offsetFromUtc(), -90 * 60);
  EXPECT_EQ(converted.time(), QTime(10, 20, 30, 123));
  EXPECT_EQ(DateTimeOffset::FromQDateTime(converted).ToRoundTripString(),
            QStringLiteral("2024-05-01T10:20:30.1230000-01:30"));
}

TEST(DateTimeOffsetTest, UtcNowIsTheCurrentInstantAtOffsetZero) {
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const DateTimeOffset now = DateTimeOffset::UtcNow();
  const QDateTime after = QDateTime::currentDateTimeUtc();
  EXPECT_EQ(now.Offset(), minutes(0));
  // QDateTime keeps milliseconds only: compare at that precision.
  const QDateTime now_ms = now.ToQDateTime();
  EXPECT_LE(before, now_ms);
  EXPECT_LE(now_ms, after);
}

}  // namespace
}  // namespace quintavel
