#include <gtest/gtest.h>

#include "Application/ValueObjects/YearTarget.h"

namespace quintavel {
namespace {

TEST(YearTarget, CasesCompareByValue) {
  EXPECT_EQ(YearTarget(YearTarget::File{"/j/2024.journal"}),
            YearTarget(YearTarget::File{"/j/2024.journal"}));
  EXPECT_NE(YearTarget(YearTarget::File{"/j/2024.journal"}),
            YearTarget(YearTarget::File{"/j/2023.journal"}));
  EXPECT_EQ(YearTarget(YearTarget::None{}), YearTarget(YearTarget::None{}));
  EXPECT_NE(YearTarget(YearTarget::File{""}), YearTarget(YearTarget::None{}));
  EXPECT_EQ(YearTarget(), YearTarget(YearTarget::None{}));
}

TEST(YearTarget, TextIsTheCaseRecordForm) {
  EXPECT_EQ(YearTarget(YearTarget::File{"/j/2024.journal"}).ToString(),
            QStringLiteral("File { Path = /j/2024.journal }"));
  EXPECT_EQ(YearTarget(YearTarget::None{}).ToString(), QStringLiteral("None { }"));
}

TEST(YearTarget, AsGivesTheCase) {
  const YearTarget target = YearTarget::File{"/j/2024.journal"};
  ASSERT_NE(target.As<YearTarget::File>(), nullptr);
  EXPECT_EQ(target.As<YearTarget::File>()->Path, QStringLiteral("/j/2024.journal"));
  EXPECT_FALSE(target.Is<YearTarget::None>());
}

TEST(YearJournalFile, FourDigitsAndJournalIgnoringCase) {
  struct Case {
    const char* path;
    bool year_file;
  };
  for (const Case& c :
       {Case{"2024.journal", true}, Case{"1999.Journal", true}, Case{"2024.JOURNAL", true},
        Case{"/j/includes/2023.journal", true}, Case{"2024-old.journal", false},
        Case{"24.journal", false}, Case{"02024.journal", false}, Case{"2024.journal.bak", false},
        Case{"x2024.journal", false}, Case{"2024xjournal", false},
        Case{"/j/2024.journal/main.journal", false}}) {
    EXPECT_EQ(IsYearJournalFile(QString::fromUtf8(c.path)), c.year_file) << c.path;
  }
}

}  // namespace
}  // namespace quintavel
