/*
 * Tests the digest of a journal's bytes by checking it against answers worked out in simpler ways.
 * Shared ends are compared with offsets written out by hand and, for random edits, with a
 * byte-by-byte scan in the helpers below. Spliced digests are compared with FileDigest::Of run on
 * the edited bytes, so Of is the reference there. Later tests pin down Of itself on small texts:
 * the byte-order mark, line breaks, directive lines, and which ranges hold nothing but records.
 * The random generators have fixed seeds, so a failing round comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <algorithm>
#include <string>

#include "Infrastructure/Persistence/FileDigest.h"

namespace quintavel {
namespace {

// Compares byte by byte and knows nothing of records, so it can judge what the digests report.
// When one text is the start of the other, the result is the shorter size.
qsizetype ExactPrefix(const QByteArray& a, const QByteArray& b) {
  const qsizetype shorter = std::min(a.size(), b.size());
  qsizetype at = 0;
  while (at < shorter && a[at] == b[at]) ++at;
  return at;
}

// Where records start in `text`: dated lines at the left margin.
std::vector<qsizetype> RecordStarts(const QByteArray& text) {
  std::vector<qsizetype> starts;
  for (qsizetype at = 0; at < text.size(); at = text.indexOf('\n', at) + 1) {
    if (text[at] >= '0' && text[at] <= '9') starts.push_back(at);
    // Without this break, a last line with no newline would make indexOf return -1, the loop step
    // would set `at` back to 0, and the scan would never end.
    if (text.indexOf('\n', at) < 0) break;
  }
  return starts;
}

// What the shared ends must be: really shared, not overlapping in the shorter text, the start
// ending where a record starts in both texts (or at the top), and reaching at least the record
// before the one that holds the first changed byte.
void ExpectSharedEnds(const QByteArray& before, const QByteArray& after) {
  const auto [prefix, suffix] =
      FileDigest::SharedEnds(FileDigest::Of(before), FileDigest::Of(after));
  const qsizetype shorter = std::min(before.size(), after.size());
  // An ASSERT leaves this helper at once, so first() and last() below are not reached with counts
  // larger than the texts. It does not stop the calling test.
  ASSERT_LE(prefix + suffix, shorter);
  EXPECT_EQ(before.first(prefix), after.first(prefix));
  EXPECT_EQ(before.last(suffix), after.last(suffix));
  // A prefix as long as the shorter text has no next byte to look at there, as when a record is
  // appended, so the boundary check is left out. The byte before the boundary is read in one text
  // because the prefixes were just compared.
  if (prefix > 0 && prefix < shorter) {
    EXPECT_TRUE(before[prefix - 1] == '\n' && before[prefix] >= '0' && before[prefix] <= '9');
    EXPECT_TRUE(after[prefix] >= '0' && after[prefix] <= '9');
  }
  const std::vector<qsizetype> starts = RecordStarts(before);
  const qsizetype changed = ExactPrefix(before, after);
  // Both texts agree up to `changed`, so the starts collected here lie in the shared part, or at
  // its very end.
  std::vector<qsizetype> at_or_before;
  for (qsizetype start : starts) {
    if (start <= changed) at_or_before.push_back(start);
  }
  // One record of slack is allowed because a change at a record's first byte can belong to the
  // record before. With an indented line put in front of the third record, the first differing
  // byte is that record's start, yet the second record has grown, so the prefix may go no further
  // than the second record's start.
  if (at_or_before.size() >= 2) EXPECT_GE(prefix, at_or_before[at_or_before.size() - 2]);
}

// The day is padded to two digits and the closing blank line belongs to the record, so a
// one-letter payee gives 45 bytes whatever the day. Tests that need an edit of the same size rely
// on this.
QByteArray Rec(int day, const char* payee) {
  return "2024-01-" + QByteArray::number(day).rightJustified(2, '0') + ' ' + payee +
         "\n    Expenses  $1.00\n    Assets\n\n";
}

TEST(FileDigestTest, SharedEndsAreWholeRecordsNeverLongerThanWhatIsShared) {
  const QByteArray head = "; head\n\n";
  const QByteArray r[] = {Rec(1, "A"), Rec(2, "B"), Rec(3, "C"), Rec(4, "D"), Rec(5, "E")};
  const QByteArray text = head + r[0] + r[1] + r[2] + r[3] + r[4];
  // With an 8-byte head and five records of 45 bytes, the text has 233 bytes: at1 is 53, at2 is
  // 98, from3 is 90 and from2 is 135.
  const qsizetype at2 = text.indexOf(r[2]);
  const qsizetype at1 = text.indexOf(r[1]);
  const qsizetype from3 = text.size() - text.indexOf(r[3]);
  const qsizetype from2 = text.size() - at2;
  const struct {
    const char* name;
    QByteArray after;
    // Both are byte counts, the suffix measured from the end, so it stays comparable when the edit
    // changes the size. Taking out the third record leaves 188 bytes, which 98 and 90 cover
    // exactly.
    qsizetype prefix;
    qsizetype suffix;
  } cases[] = {
      {"a payee changed", head + r[0] + r[1] + Rec(3, "Cx") + r[3] + r[4], at2, from3},
      {"same size: an amount changed",
       QByteArray(text).replace("C\n    Expenses  $1", "C\n    Expenses  $2"), at2, from3},
      {"the blank line after a record taken out",
       head + r[0] + r[1].chopped(1) + r[2] + r[3] + r[4], at1, from2},
      {"an indented line put before a record joins the one before it",
       head + r[0] + r[1] + "    Expenses  $5\n" + r[2] + r[3] + r[4], at1, from2},
      {"the head changed", "; head!\n\n" + r[0] + r[1] + r[2] + r[3] + r[4], 0,
       text.size() - head.size()},
      {"a record taken out: shorter", head + r[0] + r[1] + r[3] + r[4], at2, from3},
      {"a record put in", head + r[0] + r[1] + Rec(2, "New") + r[2] + r[3] + r[4], at2, from2},
      {"appended", text + Rec(6, "F"), text.size(), 0},
      {"the last record rewritten with the same size",
       head + r[0] + r[1] + r[2] + r[3] + Rec(5, "Z"), text.indexOf(r[4]), 0},
      {"emptied", QByteArray(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [prefix, suffix] =
        FileDigest::SharedEnds(FileDigest::Of(text), FileDigest::Of(c.after));
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(suffix, c.suffix);
    ExpectSharedEnds(text, c.after);
  }
  // Without records the text is one piece, shared whole or not at all.
  const auto [prefix, suffix] =
      FileDigest::SharedEnds(FileDigest::Of("; note\n"), FileDigest::Of("; note 2\n"));
  // The texts share "; note" byte for byte, but that is part of a piece and so does not count.
  EXPECT_EQ(prefix, 0);
  EXPECT_EQ(suffix, 0);
}

TEST(FileDigestTest, RandomEditsFindTheSharedEndsAroundTheChangedRecords) {
  QRandomGenerator random(7);
  // The first record is listed twice so that identical neighbours are frequent. The last piece has
  // no newline, so whatever is picked next is glued onto its dated line.
  const QByteArray pieces[] = {Rec(1, "A"), Rec(1, "A"),          Rec(2, "B"), "; note\n",
                               "\n",        "    Expenses  $3\n", "2024-01-0"};
  const auto pick = [&] { return pieces[random.bounded(static_cast<int>(std::size(pieces)))]; };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Few kinds of piece, so look-alike stretches (and overlapping shared ends) are common.
    QByteArray before;
    for (int i = static_cast<int>(random.bounded(12)); i > 0; --i) before += pick();
    QByteArray after = before;
    // bounded() leaves out its upper limit, so the added 1 lets the edit fall at the very end and
    // keeps the limit above zero when `before` is empty.
    const int at = static_cast<int>(random.bounded(static_cast<int>(before.size()) + 1));
    // The removed stretch is at most 30 bytes and never runs past the end. It may be empty, and
    // with nothing inserted either, the round compares a text with itself.
    const int removed = static_cast<int>(random.bounded(std::min<int>(before.size() - at, 30) + 1));
    QByteArray inserted;
    for (int i = static_cast<int>(random.bounded(3)); i > 0; --i) inserted += pick();
    after.replace(at, removed, inserted);
    ExpectSharedEnds(before, after);
    // Stops at the first bad round, which also covers a failed ASSERT in the helper, since that
    // returns only from the helper.
    if (HasFailure()) return;
  }
}

// A digest made from the one before an edit is the digest made from scratch, for edits
// anywhere (random stretches of random pieces, so at every kind of boundary), with and without
// carriage returns, a byte-order mark, directives and lines that open comment blocks.
TEST(FileDigestTest, SplicedFromTheDigestBeforeIsTheDigestOfTheNewBytes) {
  QRandomGenerator random(11);
  const QByteArray pieces[] = {Rec(1, "A"),
                               Rec(2, "B"),
                               "; note\n",
                               "\n",
                               "    Expenses  $3\n",
                               "2024-01-0",
                               "commodity $1,000.00\n",
                               "P 2024-01-01 EUR $1.10\n",
                               "account Assets\n",
                               "2024-01-03 CR\r\n    Assets  $1\r\n",
                               "2024-01-04 lone\r    Assets\r",
                               "comment\n",
                               "end comment\n"};
  // Picks among the first `kinds` entries, so the two comment block lines must stay last in the
  // array for the smaller count to leave them out.
  const auto pick = [&](int kinds) { return pieces[random.bounded(kinds)]; };
  const int all = static_cast<int>(std::size(pieces));
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Most rounds without comment blocks, the case the splice reads only the edited part in.
    const int kinds = round % 4 == 0 ? all : all - 2;
    // Every seventh round starts with the mark. The edit may start at offset 0, 1 or 2, so it can
    // also remove the mark or cut it apart.
    QByteArray before = round % 7 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (int i = static_cast<int>(random.bounded(14)); i > 0; --i) before += pick(kinds);
    QByteArray after = before;
    const int at = static_cast<int>(random.bounded(static_cast<int>(before.size()) + 1));
    const int removed = static_cast<int>(random.bounded(std::min<int>(before.size() - at, 40) + 1));
    QByteArray inserted;
    for (int i = static_cast<int>(random.bounded(3)); i > 0; --i) inserted += pick(kinds);
    after.replace(at, removed, inserted);
    const FileDigest digest = FileDigest::Of(before);
    const FileDigest spliced = FileDigest::Spliced(digest, before, after);
    const FileDigest made = FileDigest::Of(after);
    EXPECT_TRUE(spliced == made);
    // The accessors are compared one by one as well, so the test does not depend on what
    // operator== takes into account.
    EXPECT_EQ(spliced.LineBreaks(), made.LineBreaks());
    EXPECT_EQ(spliced.HasDirectiveLines(), made.HasDirectiveLines());
    EXPECT_EQ(spliced.DirectiveRuns(), made.DirectiveRuns());
    EXPECT_TRUE(spliced.SameBytes(made));
    if (HasFailure()) return;
  }
}

// Bytes "read before" that are not those the digest was made of (the file changed on disk in
// between) still give the digest of the new bytes.
TEST(FileDigestTest, SplicedFromOtherBytesThanTheDigestsIsStillTheDigestOfTheNewBytes) {
  const QByteArray text = Rec(1, "A") + Rec(2, "B") + Rec(3, "C") + Rec(4, "D");
  const FileDigest digest = FileDigest::Of(text);
  QByteArray outside = text;
  // The replacement keeps the size, so the length cannot reveal that the digest belongs to other
  // bytes.
  outside.replace("B\n", "X\n");
  QByteArray edited = outside;
  edited.replace("C\n", "Cc\n");
  QByteArray edited_only = text;
  edited_only.replace("C\n", "Cc\n");
  // In `edited` the outside change is still there, though comparing `outside` with it shows a
  // difference only in the third record. A splice that trusted the old digest for the second
  // record would describe a B that is now an X. In `edited_only` the outside change is gone again.
  for (const QByteArray& after : {edited, edited_only}) {
    EXPECT_TRUE(FileDigest::Spliced(digest, outside, after) == FileDigest::Of(after));
  }
}

// A text of megabytes is hashed again by several threads at once: the digest spliced from the
// one before is still the one made from scratch, wherever the edit lies and whatever it does to
// the places of the pieces after it.
TEST(FileDigestTest, SplicedDigestOfALargeTextIsTheDigestOfTheNewBytes) {
  QByteArray text;
  // Grows the text just past 33 MiB. The running number gives each record a payee of its own, so
  // no stretch can pass for another.
  for (int i = 0; text.size() < (33 << 20); ++i) {
    text += "2024-01-01 Payee " + QByteArray::number(i) + "\n    Expenses  $1.00\n    Assets\n\n";
  }
  // The search finds the newline before a record, and adding 1 lands on the record's first digit.
  // The edits below count from there: 11 bytes further on, past the date and a space, is the
  // payee.
  const qsizetype middle = text.indexOf("\n2024", text.size() / 2) + 1;
  const qsizetype last = text.lastIndexOf("\n2024") + 1;
  const auto changed = [&](qsizetype at, qsizetype removed, const QByteArray& inserted) {
    // Edits a copy, so the cases don't build on one another and `text` stays the one the digest
    // was made of.
    QByteArray after = text;
    after.replace(at, removed, inserted);
    return after;
  };
  QByteArray outside = text;
  // Byte 200 lies in the fourth record, far ahead of the edit made in the middle, so the mismatch
  // with the digest falls outside the edited part.
  outside.replace(200, 1, "X");
  const struct {
    const char* name;
    // These copies share the data of `text` until one is written to, so passing it as the bytes
    // before costs no further megabytes.
    QByteArray before_bytes;
    QByteArray after;
  } cases[] = {
      {"a line added in the middle", text, changed(middle, 0, "    ; note\n")},
      {"a byte changed in the middle", text, changed(middle + 11, 1, "Q")},
      {"the first record changed", text, changed(0, 4, "2023")},
      {"the last record changed", text, changed(last + 11, 5, "Shop")},
      {"a record taken out of the middle", text,
       changed(middle, text.indexOf("\n2024", middle) + 1 - middle, {})},
      {"records changed at both ends", text, changed(0, 4, "2023").replace(last + 11, 5, "Shop")},
      {"nothing changed", text, text},
      {"the file changed on disk before the edit", outside,
       QByteArray(outside).insert(middle, "    ; n\n")},
  };
  const FileDigest digest = FileDigest::Of(text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileDigest spliced = FileDigest::Spliced(digest, c.before_bytes, c.after);
    const FileDigest made = FileDigest::Of(c.after);
    EXPECT_TRUE(spliced == made);
    EXPECT_TRUE(spliced.SameBytes(made));
  }
}

TEST(FileDigestTest, SameBytesTellsEveryChangeApart) {
  const QByteArray text =
      QByteArray("2024-01-01 Shop\n    Expenses:Food  $1.00\n    Assets\n\n").repeated(50);
  const FileDigest digest = FileDigest::Of(text);
  EXPECT_TRUE(digest.SameBytes(FileDigest::Of(QByteArray(text))));
  QByteArray one_byte = text;
  one_byte[text.size() - 5] = 'X';
  QByteArray swapped = text;
  // The two bytes must differ for this to be a change at all. Records are 53 bytes long here, so
  // offsets 100 and 101 are the "s" and "e" of the second record's "Assets". The swap keeps the
  // size and the set of bytes, leaving only their order to tell.
  std::swap(swapped[100], swapped[101]);
  // The last text trades its first three bytes for a byte-order mark, so its size is unchanged
  // too.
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
  // Body() is an offset into the whole file, while BodySize() leaves out the mark, so 3 plus the
  // body's size is the file's size.
  EXPECT_EQ(marked.BodySize(), body.size());
  EXPECT_EQ(marked.LineBreaks(), 3);
  EXPECT_FALSE(plain.SameBytes(marked));
  // A UTF-16 mark, in either byte order, gives no body at all. The size is passed because the text
  // holds a zero byte, at which the constructor would otherwise stop. The literal is split because
  // the "2" would be read as part of the hex escape before it.
  EXPECT_EQ(FileDigest::Of(QByteArray("\xFF\xFE"
                                      "2\0",
                                      4))
                .Body(),
            std::nullopt);
  EXPECT_EQ(FileDigest::Of(QByteArray("\xFE\xFF\0"
                                      "2",
                                      4))
                .Body(),
            std::nullopt);
  // A directive right after the mark counts as one.
  EXPECT_TRUE(FileDigest::Of("\xEF\xBB\xBF"
                             "account Assets\n")
                  .HasDirectiveLines());
}

TEST(FileDigestTest, CountsLineBreaksAsTheParserDoes) {
  // A carriage return with a newline right after it is one break, and either of them alone is one
  // too: "\r\r\n\n" is a lone return, a pair and a newline, so 3. A last line without an ending
  // adds none.
  const std::pair<QByteArray, int> cases[] = {
      {"", 0},           {"a", 0},      {"a\n", 1},       {"a\nb", 1},     {"\n\n", 2},
      {"a\r\nb\r\n", 2}, {"a\rb\r", 2}, {"a\r\n\r\n", 2}, {"\r\r\n\n", 3},
  };
  for (const auto& [text, breaks] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(FileDigest::Of(text).LineBreaks(), breaks);
  }
}

TEST(FileDigestTest, DirectiveLinesAreFoundCautiously) {
  // What counts is how a line begins at the left margin, after any of the three line endings.
  // Dated lines, indented lines and comment lines starting with ";" or "#" are not directives,
  // while periodic and automated rules and comment blocks are reported as such.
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
  // The ranges run from one record's start up to, but not including, another's, or to the end of
  // the text. The account line sits between b and c, so each range that spans it is false. From c
  // to d there is an account line as well, but inside a closed comment block, where it is plain
  // text, so that range is true.
  const qsizetype a = 0;
  const qsizetype b = text.indexOf("2024-01-02");
  const qsizetype c = text.indexOf("2024-01-03");
  const qsizetype d = text.indexOf("2024-01-04");
  const qsizetype e = text.indexOf("2024-01-05");
  const qsizetype end = text.size();
  const FileDigest digest = FileDigest::Of(text);
  const struct {
    qsizetype from;
    qsizetype to;
    bool only_records;
  } cases[] = {
      {a, b, true}, {a, c, false},  {b, c, false},   {b, d, false},  {c, d, true},
      {c, e, true}, {d, end, true}, {a, end, false}, {e, end, true}, {b, b, true},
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
    // The second dated line falls inside the block, so a digest that took it for a record would
    // wrongly call the whole range records.
    const QByteArray open = records + opener + "2024-01-02 B\n    x  $1\n";
    EXPECT_FALSE(FileDigest::Of(open).OnlyRecordsBetween(0, open.size()));
    // The open block spoils only ranges that reach it; the one that stops right before its opener
    // still holds nothing but records.
    EXPECT_TRUE(FileDigest::Of(open).OnlyRecordsBetween(0, end_of_records));
    const QByteArray closed = open + "end comment\n";
    // The range starts at the opener itself, so the answer depends on how that line is taken. With
    // the no-break space after the word it stays false even though the block is closed.
    EXPECT_EQ(FileDigest::Of(closed).OnlyRecordsBetween(end_of_records, closed.size()),
              closes_as_comment);
  }
}

}  // namespace
}  // namespace quintavel
