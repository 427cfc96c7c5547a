/*
 * Checks how two texts become numbered diff lines. Small builders make input texts and expected
 * lines, and Diff sends one file through CommitDiff::Build; comparing whole vectors makes order,
 * type, text and number count together. LineDiff is tested one level lower, on pieces that have a
 * kind and a text but no number. Expected values are written out by hand, except in the random
 * test, where a plain table gives the length that a shortest script must have.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "Ui/ViewModels/History/CommitDiff.h"

namespace quintavel::testing {
namespace commit_diff_test {

using Kind = LineDiffPiece::Kind;

const QString kGap = QString(3, QChar(0x00B7));

DiffLine Header(const QString& path) {
  return {QStringLiteral("--- ") + path, DiffLineType::Header, QString()};
}
DiffLine Gap() { return {kGap, DiffLineType::Header, QString()}; }
// Context and Added take the line's number on the new side, Removed takes the one on the old side.
DiffLine Context(const QString& text, int number) {
  return {text, DiffLineType::Context, QString::number(number)};
}
DiffLine Added(const QString& text, int number) {
  return {text, DiffLineType::Addition, QString::number(number)};
}
DiffLine Removed(const QString& text, int number) {
  return {text, DiffLineType::Removal, QString::number(number)};
}

// "l1" to "l<count>", one per line, without a final line break.
QString Numbered(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("l%1").arg(i);
  // A final break would give SplitLines one more, empty line, and a text of 20 lines would have
  // 21.
  return lines.join(u'\n');
}

// Numbered(count) with the lines `changed` (from 1) replaced by "x<n>".
QString NumberedWith(int count, std::initializer_list<int> changed) {
  QStringList lines = Numbered(count).split(u'\n');
  // Number 5 replaces index 4, so l5 becomes x5. A number outside 1 to count would index outside
  // the list.
  for (int line : changed) lines[line - 1] = QStringLiteral("x%1").arg(line);
  return lines.join(u'\n');
}

// A side without a value is a file that is not there: no old text is an added file, no new text a
// deleted one. An empty QString is a text that is there but has no lines.
std::vector<DiffLine> Diff(const QString& path, std::optional<QString> old_text,
                           std::optional<QString> new_text) {
  return CommitDiff::Build({CommitFileChange{path, std::move(old_text), std::move(new_text)}})
      .Lines;
}

// Both ends are included. Text and number run together, so this fits only stretches where the new
// side's numbers equal the old ones.
std::vector<DiffLine> ContextRun(int from, int to) {
  std::vector<DiffLine> lines;
  for (int i = from; i <= to; ++i) lines.push_back(Context(QStringLiteral("l%1").arg(i), i));
  return lines;
}

std::vector<DiffLine> Concat(std::initializer_list<std::vector<DiffLine>> parts) {
  std::vector<DiffLine> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(LineDiffTest, SplitsAtEveryLineBreakStyleAndKeepsAFinalEmptyLine) {
  EXPECT_EQ(LineDiff::SplitLines(QString()), QStringList());
  EXPECT_EQ(LineDiff::SplitLines(QStringLiteral("a")), QStringList{"a"});
  EXPECT_EQ(LineDiff::SplitLines(QStringLiteral("a\n")), (QStringList{"a", ""}));
  EXPECT_EQ(LineDiff::SplitLines(QStringLiteral("a\r\nb\rc\n\nd")),
            (QStringList{"a", "b", "c", "", "d"}));
  EXPECT_EQ(LineDiff::SplitLines(QStringLiteral("\r\n")), (QStringList{"", ""}));
}

TEST(CommitDiffTest, ChangesSevenLinesApartShowAsOneRunAndEightApartWithAGap) {
  // Lines 5 and 12: the six lines between are all context.
  EXPECT_EQ(Diff("a.journal", Numbered(20), NumberedWith(20, {5, 12})),
            Concat({{Header("a.journal")},
                    ContextRun(2, 4),
                    {Removed("l5", 5), Added("x5", 5)},
                    ContextRun(6, 11),
                    {Removed("l12", 12), Added("x12", 12)},
                    ContextRun(13, 15)}));
  // Lines 5 and 13: line 9 is more than three from both and stays hidden.
  EXPECT_EQ(Diff("a.journal", Numbered(20), NumberedWith(20, {5, 13})),
            Concat({{Header("a.journal")},
                    ContextRun(2, 4),
                    {Removed("l5", 5), Added("x5", 5)},
                    ContextRun(6, 8),
                    {Gap()},
                    ContextRun(10, 12),
                    {Removed("l13", 13), Added("x13", 13)},
                    ContextRun(14, 16)}));
}

TEST(CommitDiffTest, NumbersFollowEachSideAcrossInsertedAndRemovedLines) {
  // Two lines inserted after line 2, line 9 removed: the new side runs two ahead, then one.
  QStringList lines = Numbered(12).split(u'\n');
  // Index 2 is the place after l2, and n2 follows at 3. The two insertions move l9 from index 8 to
  // 10.
  lines.insert(2, QStringLiteral("n1"));
  lines.insert(3, QStringLiteral("n2"));
  lines.removeAt(10);  // l9
  EXPECT_EQ(
      Diff("b", Numbered(12), lines.join(u'\n')),
      Concat({{Header("b")},
              ContextRun(1, 2),
              {Added("n1", 3), Added("n2", 4), Context("l3", 5), Context("l4", 6), Context("l5", 7),
               Context("l6", 8), Context("l7", 9), Context("l8", 10), Removed("l9", 9),
               Context("l10", 11), Context("l11", 12), Context("l12", 13)}}));
}

// The final break of the new file counts as a third, empty line, so it shows as an addition too.
TEST(CommitDiffTest, AnAddedFileIsAdditionsFromLineOneAndADeletedFileRemovals) {
  EXPECT_EQ(
      Diff("new.journal", std::nullopt, QStringLiteral("a\nb\n")),
      (std::vector<DiffLine>{Header("new.journal"), Added("a", 1), Added("b", 2), Added("", 3)}));
  EXPECT_EQ(Diff("old.journal", QStringLiteral("a\r\nb"), std::nullopt),
            (std::vector<DiffLine>{Header("old.journal"), Removed("a", 1), Removed("b", 2)}));
}

// Lines are compared with the white space at both ends trimmed, so four spaces against a tab are
// no change. Without a change there is nothing to show context around, and the header stands
// alone.
TEST(CommitDiffTest, WhiteSpaceAtLineEndsLineBreakStylesAndBinaryFilesShowTheHeaderOnly) {
  struct Case {
    const char* name;
    std::optional<QString> old_text;
    std::optional<QString> new_text;
  };
  const Case cases[] = {
      {"indentation", QStringLiteral("2024-01-01 x\n    a  1\n"),
       QStringLiteral("2024-01-01 x  \n\ta  1\n")},
      {"line breaks", QStringLiteral("a\nb\nc\n"), QStringLiteral("a\r\nb\r\nc\r\n")},
      {"binary", std::nullopt, std::nullopt},
      {"empty to empty", QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Diff("f", c.old_text, c.new_text), std::vector<DiffLine>{Header("f")}) << c.name;
  }
}

TEST(CommitDiffTest, AChangedBlockPairsRemovalsWithAdditionsBeforeTheRest) {
  const auto pieces =
      LineDiff::Compute(QStringLiteral("k\nr1\nr2\nr3\nk2"), QStringLiteral("k\na1\nk2"));
  EXPECT_EQ(pieces, (std::vector<LineDiffPiece>{{Kind::Unchanged, "k"},
                                                {Kind::Removed, "r1"},
                                                {Kind::Added, "a1"},
                                                {Kind::Removed, "r2"},
                                                {Kind::Removed, "r3"},
                                                {Kind::Unchanged, "k2"}}));
  EXPECT_EQ(Diff("f", QStringLiteral("k\nr1\nr2\nr3\nk2"), QStringLiteral("k\na1\nk2")),
            (std::vector<DiffLine>{Header("f"), Context("k", 1), Removed("r1", 2), Added("a1", 2),
                                   Removed("r2", 3), Removed("r3", 4), Context("k2", 3)}));
  // An unchanged line carries the new side's text.
  EXPECT_EQ(LineDiff::Compute(QStringLiteral(" a"), QStringLiteral("a ")),
            (std::vector<LineDiffPiece>{{Kind::Unchanged, "a "}}));
}

TEST(CommitDiffTest, EveryFileGetsItsHeaderAndItsOwnNumbering) {
  const CommitDiff diff = CommitDiff::Build(
      {CommitFileChange{"one", QStringLiteral("a"), QStringLiteral("b")},
       CommitFileChange{"two", std::nullopt, std::nullopt},
       CommitFileChange{"three", QStringLiteral("x\ny"), QStringLiteral("x\nz")}});
  EXPECT_EQ(diff.Lines, (std::vector<DiffLine>{Header("one"), Removed("a", 1), Added("b", 1),
                                               Header("two"), Header("three"), Context("x", 1),
                                               Removed("y", 2), Added("z", 2)}));
  // Four characters of prefix and five of the path make 9, the maximum over the files together.
  EXPECT_EQ(diff.LongestLine, 9) << "\"--- three\" and no number";
}

// The length of the longest common subsequence, by the plain table.
int LcsLength(const QStringList& a, const QStringList& b) {
  // Cell i, j holds the answer for the lines from i and from j to the end. The extra row and
  // column stay 0 for an empty rest, which is why both loops run backwards.
  std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (qsizetype i = a.size() - 1; i >= 0; --i) {
    for (qsizetype j = b.size() - 1; j >= 0; --j) {
      // Trimming must match what the diff takes as equal, or the table would expect more edits
      // than the diff makes.
      table[i][j] = a[i].trimmed() == b[j].trimmed() ? table[i + 1][j + 1] + 1
                                                     : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  return table[0][0];
}

TEST(LineDiffTest, TheEditScriptIsShortestAndRebuildsBothSides) {
  // Small alphabets repeat lines, which is where a wrong middle split shows.
  QRandomGenerator random(20261218);
  for (int round = 0; round < 400; ++round) {
    auto make = [&random] {
      QStringList lines;
      const int count = random.bounded(0, 25);
      for (int i = 0; i < count; ++i) {
        const int letter = random.bounded(0, 4);
        // White space around a line does not make it another line.
        const QString pad = random.bounded(0, 5) == 0 ? QStringLiteral(" ") : QString();
        lines << pad + QChar(u'a' + letter) + pad;
      }
      return lines;
    };
    const QStringList old_lines = make();
    const QStringList new_lines = make();
    const auto pieces = LineDiff::Compute(old_lines.join(u'\n'), new_lines.join(u'\n'));

    QStringList rebuilt_old;
    QStringList rebuilt_new;
    int edits = 0;
    for (const LineDiffPiece& piece : pieces) {
      // Unchanged pieces carry the new side's text, so the old side can only be compared trimmed,
      // while the new side must come back exactly.
      if (piece.PieceKind != Kind::Added) rebuilt_old << piece.Line.trimmed();
      if (piece.PieceKind != Kind::Removed) rebuilt_new << piece.Line;
      if (piece.PieceKind != Kind::Unchanged) ++edits;
    }
    QStringList trimmed_old;
    for (const QString& line : LineDiff::SplitLines(old_lines.join(u'\n'))) {
      trimmed_old << line.trimmed();
    }
    const QStringList split_new = LineDiff::SplitLines(new_lines.join(u'\n'));
    ASSERT_EQ(rebuilt_old, trimmed_old) << "round " << round;
    ASSERT_EQ(rebuilt_new, split_new) << "round " << round;
    const QStringList split_old = LineDiff::SplitLines(old_lines.join(u'\n'));
    // A line outside the common subsequence costs one edit. With 3 old lines, 2 new ones and 2 in
    // common that is 3 + 2 - 4 = 1.
    ASSERT_EQ(edits, split_old.size() + split_new.size() - 2 * LcsLength(split_old, split_new))
        << "round " << round << ": not a shortest script";
  }
}

// The flag is set before the calls, and the result must be empty rather than partial: even the
// header of f is left out.
TEST(LineDiffTest, ASetStopAbandonsTheDiff) {
  std::atomic<bool> stop = true;
  EXPECT_TRUE(LineDiff::Compute(Numbered(200), NumberedWith(200, {3, 100}), &stop).empty());
  EXPECT_TRUE(CommitDiff::Build({CommitFileChange{"f", QString(), QStringLiteral("a")}}, &stop)
                  .Lines.empty());
}

}  // namespace commit_diff_test
}  // namespace quintavel::testing
