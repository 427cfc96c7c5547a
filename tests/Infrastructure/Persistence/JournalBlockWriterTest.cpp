/*
 * Holds the batch rewrite of journal blocks to the bytes that one in-place seek write per change
 * would leave. The fixture runs JournalBlockWriter over a RecordingFileSystem, so tests can count
 * writes and make them fail, while SeekWriteEach replays the changes through a plain
 * DesktopFileSystem on a separate reference file. Offsets are measured on the file before any
 * change, so the changes of one file are listed from the highest offset down and a write leaves
 * the lower offsets valid. The last test compares Splice with a step-by-step model on generated
 * input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringEncoder>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_block_writer_test {

using Change = JournalBlockWriter::Change;
using testing::RecordingFileSystem;
using testing::WaitFor;

// Where `header` starts in `bytes`, not counting a UTF-8 byte-order mark (as the parser counts).
qint64 OffsetOf(const QByteArray& bytes, const char* header) {
  // With a mark, a header found at byte 55 gives offset 52, the same as in the file without it.
  const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const qsizetype at = bytes.indexOf(header);
  // A missing header is a non-fatal failure, so the test goes on with a negative offset.
  EXPECT_GE(at, 0) << header;
  return at - mark;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct SpliceCase {
  std::string name;
  QByteArray file;
  // Headers whose blocks get the texts, in the order written (highest offset first).
  std::vector<std::pair<const char*, QString>> changes;
};

// GoogleTest finds this by argument lookup and prints the name in place of the whole file and its
// changes.
void PrintTo(const SpliceCase& c, std::ostream* os) { *os << c.name; }

// A whole block with its closing blank line, 56 bytes in UTF-8, broken with \n whatever the target
// file uses.
const QString kNew = QStringLiteral("2030-01-01 New\n    Expenses:New  $1.00\n    Assets:Cash\n\n");

std::vector<SpliceCase> SpliceCases() {
  // Each of the first two blocks is 52 bytes, so the headers stand at 0, 52 and 104. The third has
  // no blank line after it and ends with the file.
  const QByteArray three =
      "2024-01-01 A\n    Expenses:Food  $1\n    Assets:Cash\n\n"
      "2024-01-02 B\n    Expenses:Food  $2\n    Assets:Cash\n\n"
      "2024-01-03 C\n    Expenses:Food  $3\n    Assets:Cash\n";
  // Later changes see what earlier ones left: in SameBlockTwice the second text replaces the block
  // the first has just put at offset 52. Both changes still count as successful.
  return {
      {"AdjacentBlocks",
       three,
       {{"2024-01-03", kNew}, {"2024-01-02", "2024-01-02 Bee\n"}, {"2024-01-01", kNew}}},
      {"CarriageReturnLineEnds",
       "2024-01-01 A\r\n    Expenses:Food  $1\r\n    Assets:Cash\r\n\r\n"
       "2024-01-02 B\r    Expenses:Food  $2\r    Assets:Cash\r\r"
       "2024-01-03 C\r\n    Expenses:Food  $3\r\n    Assets:Cash",
       {{"2024-01-03", kNew}, {"2024-01-02", kNew}, {"2024-01-01", kNew}}},
      {"ByteOrderMarkStays", "\xEF\xBB\xBF" + three, {{"2024-01-02", kNew}, {"2024-01-01", kNew}}},
      {"CommentsDirectivesAndTextBetweenBlocks",
       "; preamble\ninclude other.journal\n\n"
       "2024-01-01 A\n    Expenses:Food  $1\n    Assets:Cash\n\n\n"
       "; between\n"
       "2024-01-02 B\n    ; record comment\n    Expenses:Food  $2\n    Assets:Cash\n\n"
       "    indented after a blank line\n"
       "P 2024-01-03 EUR 1.1 USD\n"
       "2024-01-04 C\n    Expenses:Food  $3\n    Assets:Cash\n\n",
       {{"2024-01-04", kNew}, {"2024-01-02", kNew}, {"2024-01-01", kNew}}},
      {"DeletedBlocks", three, {{"2024-01-03", ""}, {"2024-01-02", ""}, {"2024-01-01", kNew}}},
      {"DeletingTheMiddleBlockThenTheFirst", three, {{"2024-01-02", ""}, {"2024-01-01", ""}}},
      // Text that does not start a new block lets the block below run on into it.
      {"ReplacementThatDoesNotEndTheBlockAbove",
       three,
       {{"2024-01-03", "    indented\n"}, {"2024-01-02", "\n"}, {"2024-01-01", kNew}}},
      {"ReplacementWithoutLineEnd",
       three,
       {{"2024-01-03", "2024-01-03 C2"}, {"2024-01-02", "2024-01-02 B2"}, {"2024-01-01", kNew}}},
      {"SameBlockTwice",
       three,
       {{"2024-01-02", kNew}, {"2024-01-02", "2024-01-02 Again\n"}, {"2024-01-01", kNew}}},
      {"OffsetInsideAHeaderLine", three, {{"01-02 B", kNew}, {"2024-01-01", kNew}}},
      {"NonAsciiText",
       "2024-01-01 Caf\xC3\xA9\n    Expenses:Food  \xE2\x82\xAC"
       "1\n\n2024-01-02 B\n",
       {{"2024-01-02", QStringLiteral("2024-01-02 Stra\u00DFe\n")},
        {"2024-01-01", QStringLiteral("2024-01-01 \u20AC\n")}}},
  };
}

// TEST_F tests share this fixture but run without a parameter, so they must not call GetParam().
class JournalBlockWriterTest : public testing::TempDirTest,
                               public ::testing::WithParamInterface<SpliceCase> {
 protected:
  // What one SeekWriteAsync per change leaves.
  QByteArray SeekWriteEach(const QByteArray& file, const std::vector<Change>& changes) {
    // Starts the reference file afresh on each call, so one test can replay several files in turn.
    WriteFile("reference.journal", file);
    // A separate file system keeps these seek writes out of the counts in files_.
    DesktopFileSystem files;
    // Only Offset and Text are used, not File, so a list made for one file can be replayed on the
    // contents of another.
    for (const Change& change : changes) {
      const auto written =
          WaitFor(files.SeekWriteAsync(Path("reference.journal"), change.Offset, change.Text));
      EXPECT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
    }
    return ReadFile("reference.journal");
  }

  // Takes each offset from the untouched contents and keeps the order of the case, which has to
  // run from high to low.
  std::vector<Change> ChangesOf(const SpliceCase& c, const QString& file) {
    std::vector<Change> changes;
    for (const auto& [header, text] : c.changes) {
      changes.push_back({file, OffsetOf(c.file, header), text});
    }
    return changes;
  }

  // Shared with the writer so that a test can read the counts and set failures. It must stay
  // declared before writer_, since members are initialised in declaration order.
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  JournalBlockWriter writer_{files_};
};

TEST_P(JournalBlockWriterTest, WritesTheBytesOfOneSeekWritePerChangeInOneWrite) {
  const SpliceCase& c = GetParam();
  WriteFile("main.journal", c.file);
  const std::vector<Change> changes = ChangesOf(c, Path("main.journal"));

  const auto results = WaitFor(writer_.RewriteAsync(changes));

  for (const auto& result : results) EXPECT_TRUE(result.IsOk());
  // The expected bytes come from replaying the same list, so a case needs no hand-written result.
  EXPECT_EQ(ReadFile("main.journal"), SeekWriteEach(c.file, changes));
  // Equal bytes alone would also pass if the writer made one seek write per change; the counts
  // rule that out.
  EXPECT_EQ(files_->Writes(Path("main.journal")), 1);
  EXPECT_EQ(files_->SeekWrites(Path("main.journal")), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalBlockWriterTest, ::testing::ValuesIn(SpliceCases()),
                         [](const auto& info) { return info.param.name; });

// Invalid UTF-8 is spliced as bytes like any other file; a UTF-16 file, whose offsets count its
// UTF-8 form, goes change by change.
TEST_F(JournalBlockWriterTest, InvalidUtf8IsSplicedAsBytesAndWideFilesGoChangeByChange) {
  const QByteArray plain =
      "2024-01-01 A\n    Expenses:Food  $1\n\n2024-01-02 B \xFF\xFE\n    Expenses:Food  $2\n\n"
      "2024-01-03 C\n    Expenses:Food  $3\n";
  // WriteBom puts a byte-order mark in front of the text, which marks the file as UTF-16.
  QStringEncoder to_utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  const QByteArray utf16 = to_utf16(QString::fromUtf8(plain));
  WriteFile("invalid.journal", plain);
  WriteFile("wide.journal", utf16);
  // Offsets count the UTF-8 form in both files.
  const qint64 c_offset = OffsetOf(plain, "2024-01-03");
  const qint64 a_offset = OffsetOf(plain, "2024-01-01");
  // The two files alternate, but within each the offsets still fall, C before A.
  const std::vector<Change> changes = {{Path("invalid.journal"), c_offset, kNew},
                                       {Path("wide.journal"), c_offset, kNew},
                                       {Path("invalid.journal"), a_offset, kNew},
                                       {Path("wide.journal"), a_offset, kNew}};

  const auto results = WaitFor(writer_.RewriteAsync(changes));

  for (const auto& result : results) EXPECT_TRUE(result.IsOk());
  // Entries 1 and 3 have the same offsets and texts as 0 and 2, so this list also serves for the
  // wide file below.
  const std::vector<Change> invalid_changes = {changes[0], changes[2]};
  EXPECT_EQ(ReadFile("invalid.journal"), SeekWriteEach(plain, invalid_changes));
  // Decoding and encoding the file again would have turned these two bytes into replacement
  // characters.
  EXPECT_TRUE(ReadFile("invalid.journal").contains("2024-01-02 B \xFF\xFE\n"));
  EXPECT_EQ(ReadFile("wide.journal"), SeekWriteEach(utf16, invalid_changes));
  EXPECT_EQ(files_->Writes(Path("invalid.journal")), 1);
  EXPECT_EQ(files_->SeekWrites(Path("invalid.journal")), 0);
  // One seek write for each of the two changes to this file.
  EXPECT_EQ(files_->SeekWrites(Path("wide.journal")), 2);
}

// A change that names the record it replaces is checked against the file first: one record that
// no longer stands where it was read refuses every change, in every file, before any write.
TEST_F(JournalBlockWriterTest, AStaleRecordRefusesEveryChangeBeforeAnyWrite) {
  const QByteArray text =
      "2024-01-01 A\n    Expenses:Food  $1\n\n2024-01-02 B\n    Expenses:Food  $2\n";
  WriteFile("main.journal", text);
  WriteFile("other.journal", text);
  const auto records = JournalParser::ParseAll(text, Path("main.journal"));
  const SourceLocation a = std::get<RecordParseResult>(records[0]).Record.Source.value();
  SourceLocation b = std::get<RecordParseResult>(records[1]).Record.Source.value();
  // Both files hold the same text at this point, so a location parsed from one fits the other once
  // File is changed.
  SourceLocation b_other = b;
  b_other.File = Path("other.journal");
  // other.journal changed on disk: B's header moved by one byte.
  WriteFile("other.journal", QByteArray(text).replace("2024-01-01 A", "2024-01-01 AA"));

  // Two of the three locations still match their file; only b_other is out of date. The empty text
  // for A stands for deleting the record.
  const auto results = WaitFor(writer_.RewriteAsync(
      {JournalBlockWriter::ReplaceRecord(b, kNew), JournalBlockWriter::ReplaceRecord(b_other, kNew),
       JournalBlockWriter::ReplaceRecord(a, "")}));

  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results) {
    // The two changes to main.journal get this error as well, though their records have not moved.
    EXPECT_TRUE(JournalBlockWriter::IsChangedOnDisk(result));
  }
  EXPECT_EQ(ReadFile("main.journal"), text);
  // Files set up with WriteFile do not go through files_, so they are not counted here.
  EXPECT_EQ(files_->TotalWrites(), 0);

  // What was read still stands: the same changes go through.
  WriteFile("other.journal", text);
  const auto written = WaitFor(writer_.RewriteAsync(
      {JournalBlockWriter::ReplaceRecord(b, kNew), JournalBlockWriter::ReplaceRecord(b_other, kNew),
       JournalBlockWriter::ReplaceRecord(a, "")}));
  for (const auto& result : written) EXPECT_TRUE(result.IsOk());
  // A is deleted together with its blank line and B is replaced, so only the new block is left.
  EXPECT_EQ(ReadFile("main.journal"), kNew.toUtf8());
}

// A CRLF file stays CRLF however the new text breaks its lines; the blank lines after a rewritten
// record that are not its own stay where they are.
TEST_F(JournalBlockWriterTest, NewTextTakesTheFilesLineBreaksAndSpareBlankLinesStay) {
  // Two blank lines follow the record: the first belongs to its block, the second is spare.
  const QByteArray text = "2024-01-01 A\r\n    Expenses:Food  $1\r\n\r\n\r\n; note\r\n";
  WriteFile("main.journal", text);
  const auto records = JournalParser::ParseAll(text, Path("main.journal"));
  const SourceLocation a = std::get<RecordParseResult>(records[0]).Record.Source.value();

  const auto results = WaitFor(writer_.RewriteAsync(
      {JournalBlockWriter::ReplaceRecord(a, "2024-01-01 B\n    Expenses:Food  $1\n\n")}));

  ASSERT_TRUE(results[0].IsOk());
  // The first blank line comes from the new text, with its \n turned into \r\n; the second is the
  // spare one from the file.
  EXPECT_EQ(ReadFile("main.journal"),
            "2024-01-01 B\r\n    Expenses:Food  $1\r\n\r\n\r\n; note\r\n");
}

TEST_F(JournalBlockWriterTest, AnOffsetOutsideTheFileFailsThatChangeAlone) {
  const QByteArray file = "2024-01-01 A\n    Expenses:Food  $1\n\n2024-01-02 B\n";
  WriteFile("main.journal", file);
  // B starts at byte 36 of 49. The bad offsets stand on either side of it in the list, so a
  // failure is tried both before and after a change that succeeds.
  const std::vector<Change> changes = {{Path("main.journal"), 500, kNew},
                                       {Path("main.journal"), OffsetOf(file, "2024-01-02"), kNew},
                                       {Path("main.journal"), -1, kNew}};

  const auto results = WaitFor(writer_.RewriteAsync(changes));

  ASSERT_EQ(results.size(), 3u);
  ASSERT_FALSE(results[0].IsOk());
  EXPECT_EQ(results[0].Error(),
            (Error{ErrorCode::FileSystem::SeekWrite,
                   "Offset 500 is outside the file (" + QString::number(file.size()) + " bytes)"}));
  EXPECT_TRUE(results[1].IsOk());
  ASSERT_FALSE(results[2].IsOk());
  // The size named is that of the file as changed so far: B's block ran to the end, so it is now
  // 36 + 56 = 92 bytes, not 49.
  EXPECT_EQ(results[2].Error().Message,
            "Offset -1 is outside the file (" +
                QString::number(OffsetOf(file, "2024-01-02") + kNew.toUtf8().size()) + " bytes)");
  EXPECT_EQ(ReadFile("main.journal"), SeekWriteEach(file, {changes[1]}));
}

// Files are taken in the order they first appear in the list, and all changes of one file are
// finished before the next file starts.
TEST_F(JournalBlockWriterTest, ReadsAndWritesEachFileOnceAndReportsInListOrder) {
  const QByteArray file = "2024-01-01 A\n\n2024-01-02 B\n\n2024-01-03 C\n";
  WriteFile("a.journal", file);
  WriteFile("b.journal", file);
  const qint64 c = OffsetOf(file, "2024-01-03");
  const qint64 b = OffsetOf(file, "2024-01-02");
  const std::vector<Change> changes = {{Path("a.journal"), c, kNew},
                                       {Path("b.journal"), c, kNew},
                                       {Path("a.journal"), b, kNew},
                                       {Path("b.journal"), b, kNew}};
  // The first callback gets each file's path, the second the list index of each change written.
  QStringList files;
  std::vector<std::size_t> written;

  WaitFor(writer_.RewriteAsync(
      changes, [&](const QString& path) { files.append(path); },
      [&](std::size_t index) { written.push_back(index); }));

  EXPECT_EQ(files, (QStringList{Path("a.journal"), Path("b.journal")}));
  // Indexes 0 and 2 belong to a.journal, 1 and 3 to b.journal, so the reports are grouped by file.
  EXPECT_THAT(written, ::testing::ElementsAre(0, 2, 1, 3));
  EXPECT_EQ(files_->TotalWrites(), 2);
  EXPECT_EQ(ReadFile("a.journal"), ReadFile("b.journal"));
}

TEST_F(JournalBlockWriterTest, AFailedWriteFailsEveryChangeOfThatFileOnly) {
  const QByteArray file = "2024-01-01 A\n\n2024-01-02 B\n";
  WriteFile("a.journal", file);
  WriteFile("b.journal", file);
  // Has to be set before the rewrite starts; reads of a.journal still work.
  files_->FailWritesTo(Path("a.journal"));
  const qint64 b = OffsetOf(file, "2024-01-02");
  const std::vector<Change> changes = {
      {Path("a.journal"), b, kNew}, {Path("b.journal"), b, kNew}, {Path("a.journal"), 0, kNew}};

  const auto results = WaitFor(writer_.RewriteAsync(changes));

  // The writer must pass on the file system's error unaltered, both code and message.
  const Error disk_full{ErrorCode::FileSystem::WriteAllText, "disk full"};
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], Result<Unit>(disk_full));
  EXPECT_TRUE(results[1].IsOk());
  EXPECT_EQ(results[2], Result<Unit>(disk_full));
  EXPECT_EQ(ReadFile("a.journal"), file);
  EXPECT_NE(ReadFile("b.journal"), file);
}

TEST_F(JournalBlockWriterTest, AnExceptionBeforeAFileStopsTheRewriteThere) {
  const QByteArray file = "2024-01-01 A\n";
  WriteFile("a.journal", file);
  WriteFile("b.journal", file);
  const std::vector<Change> changes = {{Path("a.journal"), 0, kNew}, {Path("b.journal"), 0, kNew}};

  // The path callback runs before its file is written, and what it throws comes out through the
  // awaited call.
  EXPECT_THROW(WaitFor(writer_.RewriteAsync(changes,
                                            [&](const QString& path) {
                                              if (path == Path("b.journal")) {
                                                throw OperationCancelled();
                                              }
                                            })),
               OperationCancelled);

  // Files written before the exception keep their new contents; nothing is rolled back.
  EXPECT_EQ(ReadFile("a.journal"), kNew.toUtf8());
  EXPECT_EQ(ReadFile("b.journal"), file);
}

// The splice against the in-place rewrite's own rule, over many generated files and change lists.
TEST(JournalBlockWriterSpliceTest, MatchesChangeByChangeSplicingOnGeneratedFiles) {
  // Headers, postings, blank and whitespace-only lines, comments, directives and non-ASCII text
  // are mixed without regard to order, so blocks begin and end in odd places.
  const char* const kLines[] = {"2024-01-01 Header",
                                "    Expenses:Food  $1",
                                "\tAssets:Cash",
                                "",
                                "   ",
                                "; comment",
                                "P 2024-01-01 EUR 1 USD",
                                "  ; note",
                                "\xC3\xA9t\xC3\xA9",
                                "\v"};
  const char* const kBreaks[] = {"\n", "\r\n", "\r"};
  const QString kTexts[] = {kNew,
                            QString(),
                            QStringLiteral("2024-02-02 X\n"),
                            QStringLiteral("    tail\n"),
                            QStringLiteral("2024-02-03 Y"),
                            QStringLiteral("\n\n")};
  // The seed alone decides the file and its changes, so the seed printed on a failure is enough to
  // repeat it.
  for (quint32 seed = 1; seed <= 2000; ++seed) {
    QRandomGenerator random(seed);
    QByteArray file;
    const int lines = random.bounded(1, 30);
    for (int i = 0; i < lines; ++i) {
      file += kLines[random.bounded(int(std::size(kLines)))];
      // Every line but the last gets a break; the last gets one about half the time. Breaks are
      // drawn per line, so one file can mix them, and a \r followed by an empty line ending in \n
      // reads as a single \r\n.
      if (i + 1 < lines || random.bounded(2) == 0) file += kBreaks[random.bounded(3)];
    }
    // Offsets falling (equal ones included), mostly at line starts, sometimes anywhere.
    std::vector<Change> changes;
    // One run in four starts 3 bytes past the end, so that the first changes can be out of range.
    qint64 offset = file.size() + (random.bounded(4) == 0 ? 3 : 0);
    const int count = random.bounded(1, 8);
    for (int i = 0; i < count; ++i) {
      // One time in five the offset stays as it was, which gives equal offsets. The + 1 is there
      // because bounded() excludes its upper limit, and it also keeps the call valid at offset 0.
      if (random.bounded(5) != 0) offset = random.bounded(int(offset) + 1);
      // Checking the size first keeps file[offset - 1] within the file. The walk back also stops
      // between the \r and \n of a pair, so such offsets are tried too.
      if (offset <= file.size() && random.bounded(3) != 0) {
        while (offset > 0 && file[offset - 1] != '\n' && file[offset - 1] != '\r') --offset;
      }
      changes.push_back({QString(), offset, kTexts[random.bounded(int(std::size(kTexts)))]});
    }

    // Passed in empty and read by index below, so Splice has to fill in one result per change.
    std::vector<Result<Unit>> results;
    const QByteArray spliced = JournalBlockWriter::Splice(file, changes, results);

    QByteArray expected = file;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const qint64 at = changes[i].Offset;
      // An offset equal to the size is valid and appends. No lower bound is needed, as the
      // generated offsets are not negative. Once one change succeeds the later ones do too: their
      // offsets are no higher and the bytes before them are untouched.
      if (at > expected.size()) {
        EXPECT_FALSE(results[i].IsOk()) << "seed " << seed;
        continue;
      }
      EXPECT_TRUE(results[i].IsOk()) << "seed " << seed;
      // The end is looked for in the contents as changed so far, so a text such as an indented
      // tail written lower down can become part of the block above it.
      const qint64 end = DesktopFileSystem::FindTransactionEnd(expected, at);
      // The new text takes the line break of the line it replaces.
      expected = expected.first(at) +
                 WithLineEnding(changes[i].Text.toUtf8(), LineEndingAt(expected, at)) +
                 expected.sliced(end);
    }
    // A fatal check, so the run stops at the first seed that differs.
    ASSERT_EQ(spliced, expected) << "seed " << seed;
  }
}

}  // namespace journal_block_writer_test
}  // namespace quintavel
