#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "Common/TimeSpanText.h"

namespace quintavel {
namespace {

using std::chrono::milliseconds;

struct TimeSpanCase {
  milliseconds span;
  const char* text;
};

void PrintTo(const TimeSpanCase& c, std::ostream* out) { *out << c.span.count() << "ms"; }

class FormatTimeSpanTest : public ::testing::TestWithParam<TimeSpanCase> {};

TEST_P(FormatTimeSpanTest, WritesTheConstantForm) {
  EXPECT_EQ(FormatTimeSpan(GetParam().span), QString::fromLatin1(GetParam().text));
}

constexpr milliseconds kDay = std::chrono::hours(24);

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTimeSpanTest,
    ::testing::Values(TimeSpanCase{milliseconds(0), "00:00:00"},
                      TimeSpanCase{milliseconds(500), "00:00:00.5000000"},
                      TimeSpanCase{milliseconds(1), "00:00:00.0010000"},
                      TimeSpanCase{std::chrono::seconds(10), "00:00:10"},
                      TimeSpanCase{
                          std::chrono::hours(1) + std::chrono::minutes(2) + milliseconds(3004),
                          "01:02:03.0040000"},
                      TimeSpanCase{kDay - milliseconds(1), "23:59:59.9990000"},
                      TimeSpanCase{kDay, "1.00:00:00"},
                      TimeSpanCase{kDay * 12 + std::chrono::hours(5), "12.05:00:00"},
                      TimeSpanCase{milliseconds(-500), "-00:00:00.5000000"},
                      TimeSpanCase{-std::chrono::seconds(90), "-00:01:30"},
                      TimeSpanCase{-(kDay * 3 + milliseconds(1)), "-3.00:00:00.0010000"},
                      TimeSpanCase{milliseconds::max(), "106751991167.07:12:55.8070000"},
                      TimeSpanCase{milliseconds::min(), "-106751991167.07:12:55.8080000"}));

}  // namespace
}  // namespace quintavel
