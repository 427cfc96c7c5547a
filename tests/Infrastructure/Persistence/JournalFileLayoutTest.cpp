#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/JournalFileLayout.h"

namespace quintavel {
namespace {

// The decimal marks before a place are read from the lines that may declare them alone: the
// answer must be what reading every line gives, whatever lies between (long stretches the
// search jumps over, comment blocks, every kind of line break, a directive at the very start
// or right before the place).
TEST(JournalFileLayoutTest, DecimalMarksBeforeAPlaceAreTheDirectivesReadUpToThere) {
  const QByteArray records =
      QByteArray("2024-01-01 Shop\n    Expenses  1,50 EUR\n    Assets\n\n").repeated(40);
  const QByteArray comma = "commodity 1.000,00 EUR\n";
  const QByteArray point = "commodity 1,000.00 EUR\n";
  const struct {
    const char* name;
    QByteArray text;
    // Where to look: the end of the text when negative.
    qsizetype end;
    std::optional<QChar> mark;
  } cases[] = {
      {"none", records, -1, std::nullopt},
      {"at the very start", comma + records, -1, QChar(u',')},
      {"after a long stretch", records + comma + records, -1, QChar(u',')},
      {"the last one read wins", comma + records + point + records, -1, QChar(u'.')},
      {"a directive after the place is not read yet", records + comma, records.size(),
       std::nullopt},
      {"a directive ending right at the place", records + comma, records.size() + comma.size(),
       QChar(u',')},
      {"inside a comment block: not a directive",
       records + "comment\n" + comma + "end comment\n" + records, -1, std::nullopt},
      {"after a comment block", "comment\nhidden\nend comment\n" + comma + records, -1,
       QChar(u',')},
      {"a block left open hides what follows", records + "comment\n" + records + comma, -1,
       std::nullopt},
      {"CR LF line ends", QByteArray(records).replace("\n", "\r\n") + "commodity 1.000,00 EUR\r\n",
       -1, QChar(u',')},
      {"lone CR line ends", QByteArray(records).replace("\n", "\r") + "commodity 1.000,00 EUR\r",
       -1, QChar(u',')},
      {"indented: a posting's text, not a directive", records + "    " + comma, -1, std::nullopt},
      {"capital C", records + "Commodity 1.000,00 EUR\n", -1, QChar(u',')},
      {"a word that only starts alike", records + "commodityX 1.000,00 EUR\n", -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qsizetype end = c.end < 0 ? c.text.size() : c.end;
    const JournalParser::DecimalMarks marks = JournalFileLayout::DecimalMarksBefore(c.text, end);
    // What the parser holds once it has read every line up to there.
    JournalParser::DecimalMarks read;
    const auto take = [&read](ParseResult&& result) {
      if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
        if (commodity->DecimalMark) read.insert(commodity->Commodity, *commodity->DecimalMark);
      }
      return true;
    };
    JournalParser::ParseRegion(c.text, JournalParser::Region{0, end, 0}, QString(),
                               JournalParser::DecimalMarks(), take);
    EXPECT_EQ(marks, read);
    if (c.mark) {
      EXPECT_EQ(marks.value(QStringLiteral("EUR")), *c.mark);
    } else {
      EXPECT_FALSE(marks.contains(QStringLiteral("EUR")));
    }
  }
}

// A text of megabytes is searched in stretches side by side: a directive on either side of where
// they meet, and a comment block that spans it, read as they do in one pass.
TEST(JournalFileLayoutTest, DecimalMarksBeforeAPlaceInALongTextAreReadAsInOnePass) {
  const QByteArray block =
      QByteArray("2024-01-01 Shop\n    Expenses  1,50 EUR\n    Assets\n\n").repeated(2000);
  QByteArray text;
  // Where each directive's text ends, and the mark it leaves in force from there.
  std::vector<std::pair<qsizetype, std::optional<QChar>>> in_force{{0, std::nullopt}};
  const int blocks = 60;
  for (int b = 0; b < blocks; ++b) {
    text += block;
    if (b == blocks * 2 / 5) text += "comment\n";
    const bool hidden = b >= blocks * 2 / 5 && b < blocks * 3 / 5;
    const bool comma = b % 2 == 0;
    text += comma ? "commodity 1.000,00 EUR\n" : "Commodity 1,000.00 EUR\r\n";
    if (!hidden) in_force.emplace_back(text.size() - (comma ? 1 : 2), QChar(comma ? u',' : u'.'));
    if (b == blocks * 3 / 5 - 1) text += "end comment\n";
  }
  ASSERT_GE(text.size(), 4 << 20);
  for (const qsizetype end :
       {text.size() / 3, text.size() / 2, text.size() * 2 / 3 - 7, text.size() - 1, text.size()}) {
    SCOPED_TRACE(end);
    std::optional<QChar> expected;
    for (const auto& [from, mark] : in_force) {
      if (from <= end) expected = mark;
    }
    const JournalParser::DecimalMarks marks = JournalFileLayout::DecimalMarksBefore(text, end);
    if (expected) {
      EXPECT_EQ(marks.value(QStringLiteral("EUR")), *expected);
    } else {
      EXPECT_FALSE(marks.contains(QStringLiteral("EUR")));
    }
  }
}

}  // namespace
}  // namespace quintavel
