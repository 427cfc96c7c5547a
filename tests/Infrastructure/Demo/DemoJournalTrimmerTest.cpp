#include <gtest/gtest.h>

#include <optional>

#include "Infrastructure/Demo/DemoJournalTrimmer.h"

namespace quintavel {
namespace {

const QDate kToday(2025, 3, 15);

constexpr char kYearFile[] =
    "; Transactions for 2025\n"
    "\n"
    "2025-03-14 * Shop\n"
    "    Expenses:Food  $5.00\n"
    "    Assets:Cash\n"
    "\n"
    "2025-03-15 * Today\n"
    "    Expenses:Food  $6.00\n"
    "    Assets:Cash\n"
    "\n"
    "P 2025-03-31 EUR $1.0800\n"
    "\n"
    "2025-03-16 * Tomorrow\n"
    "    Expenses:Food  $7.00\n"
    "    Assets:Cash\n"
    "\n";

TEST(DemoJournalTrimmerTest, ALineDatedTodayStaysAndOneDatedTomorrowEndsTheFile) {
  EXPECT_EQ(DemoJournalTrimmer::TrimJournalToDate(kYearFile, kToday),
            "; Transactions for 2025\n"
            "\n"
            "2025-03-14 * Shop\n"
            "    Expenses:Food  $5.00\n"
            "    Assets:Cash\n"
            "\n"
            "2025-03-15 * Today\n"
            "    Expenses:Food  $6.00\n"
            "    Assets:Cash\n"
            "\n"
            "P 2025-03-31 EUR $1.0800\n");
}

TEST(DemoJournalTrimmerTest, CutsAtDatedLinesOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // First record after today: nothing is left.
      {"2025-04-01 * Later\n    A  $1.00\n    B\n", ""},
      {"\r\n\n2025-04-01 * Later\n", ""},
      // Not dated lines: too short, no digit first, other separators, no calendar date.
      {"2025-04-0\n", "2025-04-0\n\n"},
      {"P 2025-04-01 EUR $1.08\n", "P 2025-04-01 EUR $1.08\n\n"},
      {"2025/04/01 * Slashes\n", "2025/04/01 * Slashes\n\n"},
      {"2025-02-30 * No such day\n", "2025-02-30 * No such day\n\n"},
      // Without a final line feed nothing is added but the one after the last line.
      {"2025-03-01 * Early", "2025-03-01 * Early\n"},
      // Collected line ends are trimmed at both ends before the cut.
      {"\n\n; head\r\n\r\n2026-01-01 x\n", "; head\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DemoJournalTrimmer::TrimJournalToDate(c.text, kToday), c.expected) << c.text;
  }
}

TEST(DemoJournalTrimmerTest, MainJournalLosesIncludesOfLaterYearsOnly) {
  const QString main =
      "; main\n"
      "include accounts.journal\n"
      "include includes/2024.journal\n"
      "include includes/2025.journal\n"
      "include includes/2026.journal\n"
      "include includes/notes.journal\n"
      "include other/2026.journal\n";

  EXPECT_EQ(DemoJournalTrimmer::TrimMainJournalIncludes(main, 2025),
            "; main\n"
            "include accounts.journal\n"
            "include includes/2024.journal\n"
            "include includes/2025.journal\n"
            "include includes/notes.journal\n"
            "include other/2026.journal\n"
            "\n");
  EXPECT_EQ(DemoJournalTrimmer::TrimMainJournalIncludes(main, 2023),
            "; main\n"
            "include accounts.journal\n"
            "include includes/notes.journal\n"
            "include other/2026.journal\n"
            "\n");
}

TEST(DemoJournalTrimmerTest, EntriesAreChosenByFolderNameAndYear) {
  const QString text = kYearFile;
  const QString cut = DemoJournalTrimmer::TrimJournalToDate(text, kToday);
  struct Case {
    const char* full_name;
    const char* file_name;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"includes/2026.journal", "2026.journal", std::nullopt},
      {"includes/2025.journal", "2025.journal", cut},
      {"includes/2024.journal", "2024.journal", text},
      {"includes/notes.journal", "notes.journal", text},
      {"2026.journal", "2026.journal", text},
      {"accounts.journal", "accounts.journal", text},
      {"main.journal", "main.journal", text + u'\n'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DemoJournalTrimmer::TrimEntry(c.full_name, c.file_name, text, kToday), c.expected)
        << c.full_name;
  }
}

}  // namespace
}  // namespace quintavel
