#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// A record's text changed in any one byte, or cut or grown by a zero byte, never keeps its hash;
// the hash is never 0, which stands for "not read from a file".
TEST(SourceLocationTest, TheTextHashChangesWithAnyOneByteAndTheLength) {
  std::string text;
  for (int length = 0; length <= 40; ++length) {
    const std::uint64_t hash = SourceLocation::HashText(text.data(), text.size());
    EXPECT_NE(hash, 0u);
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::string changed = text;
      changed[i] = static_cast<char>(changed[i] ^ 0x20);
      EXPECT_NE(SourceLocation::HashText(changed.data(), changed.size()), hash)
          << "length " << length << ", byte " << i;
    }
    const std::string longer = text + '\0';
    EXPECT_NE(SourceLocation::HashText(longer.data(), longer.size()), hash) << length;
    text += static_cast<char>('a' + length % 26);
  }
}

}  // namespace
}  // namespace quintavel
