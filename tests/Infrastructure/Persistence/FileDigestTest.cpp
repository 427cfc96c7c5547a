#include "Infrastructure/Persistence/FileDigest.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <string>

namespace quintavel {
namespace {

qsizetype ExactPrefix(const QByteArray& a, const QByteArray& b) {
  const qsizetype shorter = std::min(a.size(), b.size());
  qsizetype at = 0;
  while (at < shorter && a[at] == b[at]) ++at;
  return at;
}

qsizetype ExactSuffix(const QByteArray& a, const QByteArray& b, qsizetype limit) {
  qsizetype length = 0;
  while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
  return length;
}

// What the shared ends must be: really shared, not overlapping in the shorter text, and short
// of the exact ones by less than a block.
void ExpectSharedEnds(const QByteArray& before, const QByteArray& after, qsizetype block) {
  const auto [prefix, suffix] =
      FileDigest::SharedEnds(FileDigest::Of(before, block), FileDigest::Of(after, block));
  const qsizetype shorter = std::min(before.size(), after.size());
  ASSERT_LE(prefix + suffix, shorter);
  EXPECT_EQ(before.first(prefix), after.first(prefix));
  EXPECT_EQ(before.last(suffix), after.last(suffix));
  const qsizetype exact_prefix = ExactPrefix(before, after);
  EXPECT_GT(prefix + block, std::min(exact_prefix, shorter - shorter % block));
  EXPECT_GT(suffix + block, ExactSuffix(before, after, shorter - prefix));
}

TEST(FileDigestTest, SharedEndsAreWholeBlocksNeverLongerThanWhatIsShared) {
  const QByteArray text = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 bytes: 4 blocks of 8 and 4 more
  struct Case {
    const char* name;
    QByteArray after;
    qsizetype prefix;
    qsizetype suffix;
  };
  QByteArray last_byte_of_block = text;
  last_byte_of_block[7] = '#';
  QByteArray first_byte_of_block = text;
  first_byte_of_block[8] = '#';
  QByteArray in_partial_end = text;
  in_partial_end[33] = '#';
  QByteArray same_size = text;
  std::reverse(same_size.begin() + 10, same_size.begin() + 20);
  const Case cases[] = {
      // Blocks from the start end at 8, 16, 24, 32; from the end at 28, 20, 12, 4.
      {"change on a block's last byte", last_byte_of_block, 0, 24},
      {"change on a block's first byte", first_byte_of_block, 8, 24},
      {"change inside the partial last block", in_partial_end, 32, 0},
      {"same size, middle rewritten", same_size, 8, 16},
      {"shorter: bytes taken out", text.first(10) + text.sliced(20), 8, 16},
      {"longer: bytes put in", text.first(10) + "INSERTED" + text.sliced(10), 8, 24},
      {"appended", text + "tail", 32, 0},
      {"emptied", QByteArray(), 0, 0},
      {"smaller than a block", "01234", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [prefix, suffix] =
        FileDigest::SharedEnds(FileDigest::Of(text, 8), FileDigest::Of(c.after, 8));
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(suffix, c.suffix);
    ExpectSharedEnds(text, c.after, 8);
  }
}

TEST(FileDigestTest, RandomEditsFindTheSharedEndsWithinABlock) {
  QRandomGenerator random(7);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Few letters, so look-alike stretches (and overlapping shared ends) are common.
    QByteArray before;
    const int size = static_cast<int>(random.bounded(200));
    for (int i = 0; i < size; ++i) before += static_cast<char>('a' + random.bounded(3));
    QByteArray after = before;
    const int at = static_cast<int>(random.bounded(size + 1));
    const int removed = static_cast<int>(random.bounded(std::min(size - at, 20) + 1));
    QByteArray inserted;
    for (int i = static_cast<int>(random.bounded(20)); i > 0; --i) {
      inserted += static_cast<char>('a' + random.bounded(3));
    }
    after.replace(at, removed, inserted);
    const qsizetype block = 1 + static_cast<qsizetype>(random.bounded(16));
    ExpectSharedEnds(before, after, block);
    if (HasFailure()) return;
  }
}

TEST(FileDigestTest, SameBytesTellsEveryChangeApart) {
  const QByteArray text = QByteArray("2024-01-01 Shop\n    Expenses:Food  $1.00\n    Assets\n\n")
                              .repeated(50);
  const FileDigest digest = FileDigest::Of(text);
  EXPECT_TRUE(digest.SameBytes(FileDigest::Of(QByteArray(text))));
  QByteArray one_byte = text;
  one_byte[text.size() - 5] = 'X';
  QByteArray swapped = text;
  std::swap(swapped[100], swapped[101]);
  for (const QByteArray& other : {one_byte, swapped, text + "\n", text.chopped(1),
                                  QByteArray("\xEF\xBB\xBF") + text.sliced(3)}) {
    EXPECT_FALSE(digest.SameBytes(FileDigest::Of(other)));
  }
}

TEST(FileDigestTest, ReadsTheBodyAfterAByteOrderMark) {
  const QByteArray body = "2024-01-01 A\n    x  $1\n    y\n";
  const FileDigest plain = FileDigest::Of(body);
  const FileDigest marked = FileDigest::Of("\xEF\xBB\xBF" + body);
  EXPECT_EQ(plain.Body(), 0);
  EXPECT_EQ(marked.Body(), 3);
  EXPECT_EQ(marked.BodySize(), body.size());
  EXPECT_EQ(marked.LineBreaks(), 3);
  EXPECT_FALSE(plain.SameBytes(marked));
  EXPECT_EQ(FileDigest::Of(QByteArray("\xFF\xFE" "2\0", 4)).Body(), std::nullopt);
  EXPECT_EQ(FileDigest::Of(QByteArray("\xFE\xFF\0" "2", 4)).Body(), std::nullopt);
  // A directive right after the mark counts as one.
  EXPECT_TRUE(FileDigest::Of("\xEF\xBB\xBF" "account Assets\n").HasDirectiveLines());
}

TEST(FileDigestTest, CountsLineBreaksAsTheParserDoes) {
  const std::pair<QByteArray, int> cases[] = {
      {"", 0},          {"a", 0},       {"a\n", 1},       {"a\nb", 1},     {"\n\n", 2},
      {"a\r\nb\r\n", 2}, {"a\rb\r", 2}, {"a\r\n\r\n", 2}, {"\r\r\n\n", 3},
  };
  for (const auto& [text, breaks] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(FileDigest::Of(text).LineBreaks(), breaks);
  }
}

TEST(FileDigestTest, DirectiveLinesAreFoundCautiously) {
  const std::pair<QByteArray, bool> cases[] = {
      {"2024-01-01 A\n    Expenses  $1\n    Assets\n; note\n# note\n", false},
      {"2024-01-01 A\n    account  $1\n    Assets\n", false},  // indented: a posting
      {"account Assets\n", true},
      {"2024-01-01 A\n    x  $1\n    y\ninclude other.journal\n", true},
      {"P 2024-01-01 EUR $1.10\n", true},
      {"commodity 1.000,00 EUR\n", true},
      {"~ monthly\n    x  $1\n    y\n", true},
      {"= expenses\n    x  $1\n", true},
      {"Y 2024\n", true},
      {"decimal-mark ,\n", true},
      {"comment\nanything\nend comment\n", true},
      {"2024-01-01 A\r\n    x  $1\r\n    y\r\nalias a=b\r\n", true},
      {"2024-01-01 A\r    x  $1\r    y\r", false},
  };
  for (const auto& [text, directive] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(FileDigest::Of(text).HasDirectiveLines(), directive);
  }
}

TEST(FileDigestTest, OnlyRecordsBetweenRecordStartsThatEncloseNoDirective) {
  const QByteArray text =
      "2024-01-01 A\n    x  $1\n    y\n\n"
      "2024-01-02 B\n    x  $1\n    y\n\n"
      "account Assets:New\n\n"
      "2024-01-03 C\n    x  $1\n    y\n\n"
      "comment\naccount Hidden\n2024-01-09 Z\nend comment\n"
      "2024-01-04 D\n    x  $1\n    y\n\n"
      "Dfoo\ndummy\n"  // lines the parser passes over
      "2024-01-05 E\n    x  $1\n    y\n";
  const qsizetype a = 0;
  const qsizetype b = text.indexOf("2024-01-02");
  const qsizetype c = text.indexOf("2024-01-03");
  const qsizetype d = text.indexOf("2024-01-04");
  const qsizetype e = text.indexOf("2024-01-05");
  const qsizetype end = text.size();
  const FileDigest digest = FileDigest::Of(text, 8);
  const struct {
    qsizetype from;
    qsizetype to;
    bool only_records;
  } cases[] = {
      {a, b, true},  {a, c, false}, {b, c, false},  {b, d, false}, {c, d, true},
      {c, e, true},  {d, end, true}, {a, end, false}, {e, end, true}, {b, b, true},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(std::to_string(x.from) + ".." + std::to_string(x.to));
    EXPECT_EQ(digest.OnlyRecordsBetween(x.from, x.to), x.only_records);
  }
}

TEST(FileDigestTest, ACommentBlockLeftOpenAtTheEndHoldsMoreThanRecords) {
  const QByteArray records = "2024-01-01 A\n    x  $1\n    y\n\n";
  const qsizetype end_of_records = records.size();
  // Closed, a block is comment text; a line that only may open one (white space beyond ASCII
  // after the word) is taken for a directive.
  const std::pair<QByteArray, bool> openers[] = {
      {"comment\n", true}, {"comment \t\n", true}, {"comment\xC2\xA0\n", false}};
  for (const auto& [opener, closes_as_comment] : openers) {
    SCOPED_TRACE(opener.toStdString());
    const QByteArray open = records + opener + "2024-01-02 B\n    x  $1\n";
    EXPECT_FALSE(FileDigest::Of(open).OnlyRecordsBetween(0, open.size()));
    EXPECT_TRUE(FileDigest::Of(open).OnlyRecordsBetween(0, end_of_records));
    const QByteArray closed = open + "end comment\n";
    EXPECT_EQ(FileDigest::Of(closed).OnlyRecordsBetween(end_of_records, closed.size()),
              closes_as_comment);
  }
}

}  // namespace
}  // namespace quintavel
