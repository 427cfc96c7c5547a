/*
 * Checks RecordTextMerge::Merge, which combines a record's old bytes with an edited text of the
 * same record. Each call passes the old block, the text it reads as, the newly written text and a
 * line break. What the edit changed shows in the difference between the two texts, while the old
 * block supplies the bytes to keep. A table of small records covers the edge cases, and one
 * generated record covers size.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "Infrastructure/Persistence/RecordTextMerge.h"

namespace quintavel {
namespace {

// One call to Merge and its expected result. old_block holds raw bytes, which need not be valid
// UTF-8, while read_as and written are decoded text in the same normalized layout, so they differ
// just where the edit made a change.
struct MergeCase {
  std::string name;
  QByteArray old_block;
  QString read_as;
  QString written;
  // None: the old block cannot be kept and the new text is written whole.
  std::optional<QByteArray> merged;
};

// Old blocks are spelled differently from read_as on purpose, so a kept part can be told from a
// rewritten one. In the payee case the lone byte \xE9 reads as U+FFFD; writing that text back
// would put three bytes in its place, so the expected memo still has \xE9. In the case with an
// added posting, kept lines stay indented by two spaces and new ones get four.
TEST(RecordTextMergeTest, KeepsTheBytesOfWhatTheEditLeavesAlone) {
  const MergeCase cases[] = {
      {"unchanged record keeps every byte",
       "2011/2/17 * Shop|x   ;  note ,tag:a\r\n  Expenses:Food   $1\r\n      Assets:Cash \r\n  "
       "\r\n",
       "2011-02-17 * Shop|x  ; note, tag:a\n    Expenses:Food  $1\n    Assets:Cash\n\n",
       "2011-02-17 * Shop|x  ; note, tag:a\n    Expenses:Food  $1\n    Assets:Cash\n\n",
       "2011/2/17 * Shop|x   ;  note ,tag:a\r\n  Expenses:Food   $1\r\n      Assets:Cash \r\n  "
       "\r\n"},
      {"payee edit keeps the date form, the memo bytes and the postings",
       "2024/1/5  Shop | caf\xE9  ; note\n    Expenses:Food   $5\n    Assets:Cash\n",
       QString::fromUtf8("2024-01-05 Shop | caf\xEF\xBF\xBD  ; note\n    Expenses:Food  $5\n"
                         "    Assets:Cash\n"),
       QString::fromUtf8("2024-01-05 Market | caf\xEF\xBF\xBD  ; note\n    Expenses:Food  $5\n"
                         "    Assets:Cash\n"),
       "2024/1/5 Market | caf\xE9  ; note\n    Expenses:Food   $5\n    Assets:Cash\n"},
      {"status and comment changed, memo kept",
       "2024-01-05 Shop | weekly\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 Shop | weekly\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 * Shop | weekly  ; checked\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 * Shop | weekly  ; checked\n    Expenses:Food  $5\n    Assets:Cash\n"},
      {"a posting added and one changed, the others kept",
       "2024-01-05 Shop\n  Expenses:Food    $5  ; \xFF\n  Expenses:Tip  $1\n  Assets:Cash\n",
       QString::fromUtf8("2024-01-05 Shop\n    Expenses:Food  $5  ; \xEF\xBF\xBD\n"
                         "    Expenses:Tip  $1\n    Assets:Cash\n"),
       QString::fromUtf8("2024-01-05 Shop\n    Expenses:Food  $5  ; \xEF\xBF\xBD\n"
                         "    Expenses:Tip  $2\n    Expenses:Fee  $1\n    Assets:Cash\n"),
       "2024-01-05 Shop\n  Expenses:Food    $5  ; \xFF\n    Expenses:Tip  $2\n"
       "    Expenses:Fee  $1\n  Assets:Cash\n"},
      {"the last line of a file without its line break",
       "2024-01-05 Shop\n    Expenses:Food  $5\n    Assets:Cash",
       "2024-01-05 Shop\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 Other\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 Other\n    Expenses:Food  $5\n    Assets:Cash"},
      {"a line the parser skips leaves nothing to line up",
       "2024-01-05 Shop\n    Expenses:Food  $5\n    \xC2\xA0\n    Assets:Cash\n",
       "2024-01-05 Shop\n    Expenses:Food  $5\n    Assets:Cash\n",
       "2024-01-05 Other\n    Expenses:Food  $5\n    Assets:Cash\n", std::nullopt},
      {"a kept part that would read differently is written anew",
       "2024-01-05*Shop\n    Assets:Cash  $5\n    Equity\n",
       "2024-01-05 * Shop\n    Assets:Cash  $5\n    Equity\n",
       "2024-01-05 Shop\n    Assets:Cash  $5\n    Equity\n",
       "2024-01-05 Shop\n    Assets:Cash  $5\n    Equity\n"},
  };
  for (const MergeCase& test : cases) {
    SCOPED_TRACE(test.name);
    // The line break follows the old block: CRLF if it occurs anywhere in it, otherwise LF.
    const std::optional<QByteArray> merged =
        RecordTextMerge::Merge(test.old_block, test.read_as, test.written,
                               test.old_block.contains("\r\n") ? "\r\n" : "\n");
    EXPECT_EQ(merged.has_value(), test.merged.has_value());
    if (merged) EXPECT_EQ(*merged, *test.merged);
  }
}

// A record of ten thousand postings: one changed, one taken out and one added in the middle
// keep every other posting's bytes (the merge works line by line without a table of every
// pair of lines).
TEST(RecordTextMergeTest, ARecordOfTenThousandPostingsKeepsTheLinesTheEditLeftAlone) {
  constexpr int kPostings = 10'000;
  // The old lines use two spaces of indent and $1, the read text four spaces and $1.00. Comparing
  // old bytes with the written text would therefore find every posting changed.
  QByteArray old_block = "2024/1/5 Shop\n";
  QString read_as = QStringLiteral("2024-01-05 Shop\n");
  QString written = read_as;
  for (int i = 0; i < kPostings; ++i) {
    const QString account = QStringLiteral("Expenses:Item%1").arg(i);
    old_block += "  " + account.toUtf8() + "   $1\n";
    read_as += QStringLiteral("    ") + account + QStringLiteral("  $1.00\n");
    // The posting is already in old_block and read_as by now, so skipping the rest removes it from
    // written alone.
    if (i == 4000) continue;  // taken out
    if (i == 5000) {
      written += QStringLiteral("    ") + account + QStringLiteral("  $2.00\n");
      written += QStringLiteral("    Expenses:Added  $3.00\n");
      continue;
    }
    written += QStringLiteral("    ") + account + QStringLiteral("  $1.00\n");
  }
  old_block += "  Assets:Cash\n";
  read_as += QStringLiteral("    Assets:Cash\n");
  written += QStringLiteral("    Assets:Cash\n");

  const std::optional<QByteArray> merged =
      RecordTextMerge::Merge(old_block, read_as, written, "\n");
  // The checks below dereference the result and index into its lines, so a failure here has to end
  // the test.
  ASSERT_TRUE(merged.has_value());
  const QList<QByteArray> lines = merged->split('\n');
  ASSERT_EQ(lines.size(), kPostings + 3);  // header, the postings, Assets:Cash, the end
  EXPECT_EQ(lines[0], "2024/1/5 Shop");
  EXPECT_EQ(lines[1], "  Expenses:Item0   $1");
  // Item4000 is gone, so later postings move up one: Item4001 sits at index 4001 instead of 4002.
  // The line added after Item5000 cancels that shift, which puts Item5001 back at 5002.
  EXPECT_EQ(lines[4001], "  Expenses:Item4001   $1");
  EXPECT_EQ(lines[5000], "    Expenses:Item5000  $2.00");
  EXPECT_EQ(lines[5001], "    Expenses:Added  $3.00");
  EXPECT_EQ(lines[5002], "  Expenses:Item5001   $1");
  EXPECT_EQ(lines[kPostings + 1], "  Assets:Cash");
}

}  // namespace
}  // namespace quintavel
