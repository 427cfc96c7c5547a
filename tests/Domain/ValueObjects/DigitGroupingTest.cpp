#include <gtest/gtest.h>

#include <vector>

#include "Domain/ValueObjects/DigitGrouping.h"

namespace quintavel {
namespace {

TEST(GroupDigitsTest, GroupsTheIntegerDigitsAndSpellsPointAndSignAsAsked) {
  struct Case {
    const char* invariant;
    const char16_t* group;
    const char16_t* point;
    const char16_t* minus;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"0.50", u",", u".", u"-", "0.50"},
      {"123", u",", u".", u"-", "123"},
      {"1234", u",", u".", u"-", "1,234"},
      {"-1234.50", u",", u".", u"-", "-1,234.50"},
      {"123456.7", u",", u".", u"-", "123,456.7"},
      {"-1234567.891", u".", u",", u"\u2212", "\u22121.234.567,891"},
      // No separator: digits as they stand, the point and sign still spelt as asked.
      {"-98765.4", u"", u",", u"-", "-98765,4"},
      // A separator of more than one character (a narrow no-break space and a mark).
      {"1000000", u"\u202F'", u".", u"-", "1\u202F'000\u202F'000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    EXPECT_EQ(GroupDigits(QString::fromLatin1(c.invariant), c.group, c.point, c.minus),
              QString::fromUtf8(c.expected));
  }
}

}  // namespace
}  // namespace quintavel
