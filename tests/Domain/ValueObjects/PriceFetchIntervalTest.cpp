#include <gtest/gtest.h>

#include <vector>

#include "Common/TextForm.h"
#include "Domain/ValueObjects/PriceFetchInterval.h"

namespace quintavel {
namespace {

TEST(PriceFetchIntervalTest, NamesAreTheMemberNames) {
  EXPECT_EQ(PriceFetchIntervalName(PriceFetchInterval::Off), "Off");
  EXPECT_EQ(PriceFetchIntervalName(PriceFetchInterval::Hourly), "Hourly");
  EXPECT_EQ(PriceFetchIntervalName(PriceFetchInterval::Daily), "Daily");
  EXPECT_EQ(ToText(PriceFetchInterval::Daily), "Daily");
}

TEST(PriceFetchIntervalTest, StoredTextReadsByExactNameOrNumberElseOff) {
  struct Case {
    const char* text;
    PriceFetchInterval expected;
  };
  const std::vector<Case> cases = {
      {"Off", PriceFetchInterval::Off},
      {"Hourly", PriceFetchInterval::Hourly},
      {"Daily", PriceFetchInterval::Daily},
      // Letter case counts.
      {"hourly", PriceFetchInterval::Off},
      {"DAILY", PriceFetchInterval::Off},
      {"0", PriceFetchInterval::Off},
      {"1", PriceFetchInterval::Hourly},
      {"2", PriceFetchInterval::Daily},
      {"01", PriceFetchInterval::Hourly},
      // Numbers that are no member, and texts that are not decimal digits.
      {"7", PriceFetchInterval::Off},
      {"99999999999999999999", PriceFetchInterval::Off},
      {"-1", PriceFetchInterval::Off},
      {"+1", PriceFetchInterval::Off},
      {" 1", PriceFetchInterval::Off},
      {"Hourly ", PriceFetchInterval::Off},
      {"1.0", PriceFetchInterval::Off},
      {"Hourly, Daily", PriceFetchInterval::Off},
      {"", PriceFetchInterval::Off},
      {"weekly", PriceFetchInterval::Off},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PriceFetchIntervalFromText(QString::fromUtf8(c.text)), c.expected)
        << "text: \"" << c.text << '"';
  }
}

TEST(PriceFetchIntervalTest, EveryNameReadsBackAsItsMember) {
  for (PriceFetchInterval member :
       {PriceFetchInterval::Off, PriceFetchInterval::Hourly, PriceFetchInterval::Daily}) {
    EXPECT_EQ(PriceFetchIntervalFromText(PriceFetchIntervalName(member)), member);
  }
}

}  // namespace
}  // namespace quintavel
