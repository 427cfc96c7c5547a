#include <gtest/gtest.h>

#include <functional>

#include "Domain/ValueObjects/SourceLocation.h"

namespace quintavel {
namespace {

TEST(SourceLocationTest, EveryMemberTakesPartInEquality) {
  const SourceLocation base{"/j/2024.journal", 120, 7, 64, 56, true};
  const std::function<void(SourceLocation&)> changes[] = {
      [](SourceLocation& l) { l.File = "/j/2025.journal"; },
      [](SourceLocation& l) { l.StartOffset = 121; },
      [](SourceLocation& l) { l.StartLine = 8; },
      [](SourceLocation& l) { l.Length = 65; },
      [](SourceLocation& l) { l.AmountColumn = 48; },
      [](SourceLocation& l) { l.FollowedByBlankLine = false; },
  };
  for (const auto& change : changes) {
    SourceLocation changed = base;
    change(changed);
    EXPECT_NE(changed, base);
  }
  const SourceLocation same = base;
  EXPECT_EQ(same, base);
  EXPECT_EQ(qHash(same), qHash(base));
}

TEST(SourceLocationTest, DefaultsToTheStandardAmountColumnAndPrintsFileAndLine) {
  EXPECT_EQ(SourceLocation{}.AmountColumn, 56);
  EXPECT_EQ((SourceLocation{.File = "main.journal", .StartLine = 12}.ToString()),
            "main.journal:12");
}

}  // namespace
}  // namespace quintavel
