#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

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
// A record's file is one shared object per path, from whichever thread names it: equal paths are
// the same file, whatever QString spelled them; different paths are different files.
TEST(SourceLocationTest, EqualPathsAreOneFileFromAnyThread) {
  const QString path =
      QStringLiteral("/journal/includes/") + QString::number(2031) + QStringLiteral(".journal");
  const SourceFile file(path);
  EXPECT_EQ(file, path);
  EXPECT_EQ(file, "/journal/includes/2031.journal");
  EXPECT_EQ(&file.Text(), &SourceFile(QString(path)).Text());
  EXPECT_FALSE(file == SourceFile("/journal/main.journal"));
  EXPECT_TRUE(SourceFile("/a.journal") < SourceFile("/b.journal"));
  EXPECT_EQ(qHash(file), qHash(SourceFile(path)));
  EXPECT_TRUE(SourceFile().isEmpty());
  EXPECT_EQ(SourceFile(), SourceFile(QString()));

  std::vector<const QString*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&seen, t] {
      seen[t] = &SourceFile(QStringLiteral("/journal/shared-") + QString::number(7) +
                            QStringLiteral(".journal"))
                     .Text();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const QString* text : seen) EXPECT_EQ(text, seen.front());
  EXPECT_EQ(*seen.front(), u"/journal/shared-7.journal");
}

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
