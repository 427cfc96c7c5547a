/*
 * Runs DesktopFileSystem against real files in a temporary folder and compares the exact bytes
 * left behind, together with the error codes and messages. FindTransactionEnd is tested first, on
 * plain byte arrays, because it decides which stretch SeekWriteAsync replaces. The writing tests
 * then check that a rewrite is all or nothing, using an AtomicFileWriter whose hook runs between
 * filling the temporary file and putting it in place. The remaining tests cover whole-file reads
 * and writes on and off the calling thread, existence checks, listings, and saving to the
 * Downloads folder. Most failures come back as a Result with an ErrorCode, while
 * SaveFileToDeviceAsync throws.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <functional>
#include <string>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

// Tests put this in front of a file's content and expect it back after edits in place. The offsets
// given to SeekWriteAsync never count these three bytes.
const QByteArray kBom("\xEF\xBB\xBF");

class DesktopFileSystemTest : public testing::TempDirTest {
 protected:
  // Every name in the folder (hidden ones included), sorted.
  QStringList FolderNames(const QString& relative = {}) const {
    // Hidden names are included so that a temporary file left behind by a failed write would show
    // up in the list.
    QStringList names =
        QDir(Path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }

  static QStringList Sorted(QStringList list) {
    list.sort();
    return list;
  }

  // Built without a hook, so its writes go through. Tests that need a failing or observed write
  // make their own instance.
  DesktopFileSystem files_;
};

// ---- FindTransactionEnd ----

struct BlockCase {
  // Used as the name of the generated test, so it must be unique and may hold only letters, digits
  // and underscores.
  std::string name;
  QByteArray bytes;
  QByteArray header;  // the block starts where this first occurs
  QByteArray block;   // the expected block from there

  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of
  // dumping the object's raw bytes.
  friend void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }
};

class FindTransactionEndTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FindTransactionEndTest, EndsWhereTheRecordBlockEnds) {
  const BlockCase& c = GetParam();
  const qint64 start = c.bytes.indexOf(c.header);
  // A header that does not occur gives -1, which would be a meaningless offset in the lines below.
  ASSERT_GE(start, 0);
  // Checks the test data before the code: the expected block must really stand at the header, or a
  // typing slip would look like a fault in FindTransactionEnd.
  ASSERT_EQ(c.bytes.mid(start, c.block.size()), c.block) << "the case itself is inconsistent";
  // The result is a position in the whole array, not a length. In
  // LastRecordWithoutFinalBreakRunsToTheEnd the record starts at 22 and its block has 24 bytes, so
  // the answer is 46.
  EXPECT_EQ(DesktopFileSystem::FindTransactionEnd(c.bytes, start), start + c.block.size());
}

// Together the cases fix the rule: a block is the header line, the indented lines directly below
// it, and the blank lines after those. Any text at the left margin ends it, be it a record, a
// comment or a directive, and so does indented text that follows a blank line. LF, CRLF and a lone
// CR all end a line. A line holding only white space is blank, a no-break space or vertical tab
// included, but a byte that is not valid UTF-8 counts as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTransactionEndTest,
    ::testing::Values(
        BlockCase{"PostingsAndBlankLineBelongToTheBlock",
                  "2024-01-01 a\n  x  $1\n  y\n\n2024-01-02 b\n  x  $1\n  y\n", "2024-01-01",
                  "2024-01-01 a\n  x  $1\n  y\n\n"},
        BlockCase{"CrLfLinesBehaveAsLf",
                  "2024-01-01 a\r\n  x  $1\r\n  y\r\n\r\n2024-01-02 b\r\n  y\r\n", "2024-01-01",
                  "2024-01-01 a\r\n  x  $1\r\n  y\r\n\r\n"},
        BlockCase{"BareCarriageReturnsEndLines",
                  "2024-01-01 a\r  x  $1\r  y\r\r2024-01-02 b\r  y\r", "2024-01-01",
                  "2024-01-01 a\r  x  $1\r  y\r\r"},
        BlockCase{"LastRecordWithoutFinalBreakRunsToTheEnd",
                  "2024-01-01 a\n  x\n  y\n\n2024-01-02 b\n  x  $1\n  y", "2024-01-02",
                  "2024-01-02 b\n  x  $1\n  y"},
        BlockCase{"HeaderAloneAtTheEndOfTheFile", "2024-01-01 a\n  x\n\n2024-01-02 b", "2024-01-02",
                  "2024-01-02 b"},
        BlockCase{"IndentedCommentThenBlankLineBelongToTheBlock",
                  "2024-01-01 a\n  x  $1\n  y\n  ; note\n\n2024-01-02 b\n  y\n", "2024-01-01",
                  "2024-01-01 a\n  x  $1\n  y\n  ; note\n\n"},
        BlockCase{"RecordDirectlyFollowedByRecord", "2024-01-01 a\n  x\n  y\n2024-01-02 b\n  y\n",
                  "2024-01-01", "2024-01-01 a\n  x\n  y\n"},
        BlockCase{"HeaderFollowedByLeftMarginLineIsAlone",
                  "2024-01-01 a\naccount Assets:Cash\n  x\n", "2024-01-01", "2024-01-01 a\n"},
        BlockCase{"LeftMarginCommentBetweenPostingsEndsTheBlock",
                  "2024-01-01 a\n  x  $1\n; aside\n  y\n\n2024-01-02 b\n", "2024-01-01",
                  "2024-01-01 a\n  x  $1\n"},
        BlockCase{"DirectiveBetweenPostingsEndsTheBlock",
                  "2024-01-01 a\n  x  $1\ninclude other.journal\n  y\n", "2024-01-01",
                  "2024-01-01 a\n  x  $1\n"},
        BlockCase{"IndentedTextAfterABlankLineBelongsToNoRecord",
                  "2024-01-01 a\n  x\n  y\n\n  stray text\n2024-01-02 b\n", "2024-01-01",
                  "2024-01-01 a\n  x\n  y\n\n"},
        BlockCase{"WhitespaceOnlyLinesAreBlank", "2024-01-01 a\n  x\n  y\n   \n\t\n2024-01-02 b\n",
                  "2024-01-01", "2024-01-01 a\n  x\n  y\n   \n\t\n"},
        BlockCase{"UnicodeAndControlWhiteSpaceLinesAreBlank",
                  "2024-01-01 a\n  x\n\xC2\xA0\n\v\n  stray\n2024-01-02 b\n", "2024-01-01",
                  "2024-01-01 a\n  x\n\xC2\xA0\n\v\n"},
        BlockCase{"InvalidUtf8IsNotBlank", "2024-01-01 a\n  x\n\xFF\n2024-01-02 b\n", "2024-01-01",
                  "2024-01-01 a\n  x\n"},
        BlockCase{"TabIndentedPostingsBelongToTheBlock",
                  "2024-01-01 a\n\tx  $1\n\ty\n2024-01-02 b\n", "2024-01-01",
                  "2024-01-01 a\n\tx  $1\n\ty\n"},
        BlockCase{"TrailingBlankLinesAtTheEndBelongToTheLastBlock",
                  "2024-01-01 a\n  x\n\n2024-01-02 b\n  y\n\n\n", "2024-01-02",
                  "2024-01-02 b\n  y\n\n\n"}),
    [](const auto& info) { return info.param.name; });

TEST(FindTransactionEnd, AnOffsetAtTheEndGivesTheEnd) {
  const QByteArray bytes("2024-01-01 a\n  x\n");
  // The end of the file is a legal offset with an empty block. SeekWriteAsync can therefore append
  // by writing there, even to an empty file.
  EXPECT_EQ(DesktopFileSystem::FindTransactionEnd(bytes, bytes.size()), bytes.size());
  EXPECT_EQ(DesktopFileSystem::FindTransactionEnd(QByteArray(), 0), 0);
}

// ---- SeekWriteAsync ----

TEST_F(DesktopFileSystemTest, SeekWriteKeepsEveryByteOutsideTheBlockIncludingBomAndInvalidUtf8) {
  // Contains bytes that are not valid UTF-8 and CRLF line ends. Decoding the file and encoding it
  // again would turn the bad bytes into replacement characters, so the comparison holds only if
  // the surroundings are copied as bytes.
  const QByteArray first("2024-01-01 caf\xC3\xA9 \xFF\xFE broken\r\n  a  $1\r\n  b\r\n\r\n");
  const QByteArray second("2024-01-02 second\n  a  $2\n  b\n\n");
  // The comment at the left margin directly follows the replaced block and must survive, since it
  // belongs to no record.
  const QByteArray third("; left alone \xC0\xAF\n2024-01-03 third \xED\xA0\x80\n  a  $3\n  b");
  WriteFile("main.journal", kBom + first + second + third);

  // The offset is first.size() with nothing added for the byte-order mark, although the mark
  // stands before it in the file.
  const Result<Unit> written =
      WaitFor(files_.SeekWriteAsync(Path("main.journal"), first.size(),
                                    QStringLiteral("2024-01-02 replaced €\n  a  $9\n  b\n\n")));

  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  EXPECT_EQ(
      ReadFile("main.journal"),
      kBom + first + QByteArray("2024-01-02 replaced \xE2\x82\xAC\n  a  $9\n  b\n\n") + third);
}

TEST_F(DesktopFileSystemTest, SeekWriteWithEmptyContentRemovesTheBlock) {
  WriteFile("main.journal", "2024-01-01 a\n  x\n  y\n\n2024-01-02 b\n  x\n  y\n");
  // The removed block is 22 bytes long and includes the blank line after the record, so no gap
  // remains at the top of the file.
  ASSERT_TRUE(WaitFor(files_.SeekWriteAsync(Path("main.journal"), 0, QString())).IsOk());
  EXPECT_EQ(ReadFile("main.journal"), "2024-01-02 b\n  x\n  y\n");
}

TEST_F(DesktopFileSystemTest, SeekWriteAtTheEndAppendsAndReplacesATailWithoutFinalBreak) {
  // The content after the byte-order mark has 13 + 4 + 4 = 21 bytes, so offset 21 below is exactly
  // the end and nothing is replaced.
  WriteFile("append.journal", kBom + "2024-01-01 a\n  x\n  y\n");
  ASSERT_TRUE(
      WaitFor(files_.SeekWriteAsync(Path("append.journal"), 21, QStringLiteral("\nnew\n"))).IsOk());
  EXPECT_EQ(ReadFile("append.journal"), kBom + "2024-01-01 a\n  x\n  y\n\nnew\n");

  // The first record and its blank line take 13 + 4 + 1 = 18 bytes. Offset 18 is thus the second
  // record, whose last line has no break, and its block runs to the end of the file.
  WriteFile("tail.journal", "2024-01-01 a\n  x\n\n2024-01-02 b\n  y");
  ASSERT_TRUE(
      WaitFor(files_.SeekWriteAsync(Path("tail.journal"), 18, QStringLiteral("tail\n"))).IsOk());
  EXPECT_EQ(ReadFile("tail.journal"), "2024-01-01 a\n  x\n\ntail\n");
}

TEST_F(DesktopFileSystemTest, SeekWriteOutsideTheFileFailsAndLeavesItUntouched) {
  const QByteArray original = kBom + "2024-01-01 a\n  x\n";
  WriteFile("main.journal", original);
  // Offsets count the bytes after the byte-order mark: 17 of them here.
  for (const qint64 offset : {qint64{-1}, qint64{18}, qint64{20}}) {
    const Result<Unit> written =
        WaitFor(files_.SeekWriteAsync(Path("main.journal"), offset, QStringLiteral("x\n")));
    ASSERT_FALSE(written.IsOk()) << offset;
    EXPECT_EQ(written.Error().Code, ErrorCode::FileSystem::SeekWrite);
    EXPECT_EQ(written.Error().Message,
              QStringLiteral("Offset %1 is outside the file (17 bytes)").arg(offset));
  }
  EXPECT_EQ(ReadFile("main.journal"), original);
  // No temporary file may remain beside the journal after a refused write.
  EXPECT_EQ(FolderNames(), QStringList{"main.journal"});
}

TEST_F(DesktopFileSystemTest, SeekWriteOnAMissingFileFailsWithoutCreatingIt) {
  const Result<Unit> written =
      WaitFor(files_.SeekWriteAsync(Path("missing.journal"), 0, QStringLiteral("x\n")));
  ASSERT_FALSE(written.IsOk());
  EXPECT_EQ(written.Error().Code, ErrorCode::FileSystem::SeekWrite);
  EXPECT_EQ(written.Error().Message, QStringLiteral("No such file or directory"));
  // Unlike AppendTextAsync, a seek write needs an existing file and does not make one.
  EXPECT_FALSE(Exists("missing.journal"));
}

TEST_F(DesktopFileSystemTest, ACancelledSeekWriteChangesNothing) {
  WriteFile("main.journal", "2024-01-01 a\n  x\n");
  CancellationTokenSource source;
  // Cancelled before the call starts, so the write has to notice the token before it touches the
  // file. The cancellation comes back as an ordinary error and is not thrown.
  source.Cancel();
  const Result<Unit> written = WaitFor(
      files_.SeekWriteAsync(Path("main.journal"), 0, QStringLiteral("changed\n"), source.Token()));
  ASSERT_FALSE(written.IsOk());
  EXPECT_EQ(written.Error().Code, ErrorCode::FileSystem::SeekWrite);
  EXPECT_EQ(ReadFile("main.journal"), "2024-01-01 a\n  x\n");
}

TEST_F(DesktopFileSystemTest, SeekWriteInAUtf16FileCountsItsUtf8FormAndKeepsItsEncoding) {
  const QString before = QStringLiteral("2024-01-01 café\n  a  €1\n\n2024-01-02 b\n  a\n");
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  WriteFile("wide.journal", encoder(before));
  // The offset is counted in the text's UTF-8 form, whatever the file's encoding. Here that gives
  // 28, because é takes two bytes and € three, while the same place is character 25 of the
  // QString.
  const qint64 second = before.toUtf8().indexOf("2024-01-02");

  ASSERT_TRUE(
      WaitFor(files_.SeekWriteAsync(Path("wide.journal"), second, QStringLiteral("2024-01-03 ü\n")))
          .IsOk());

  // A fresh encoder is needed because an encoder writes its byte-order mark only once, at the
  // start of its stream, and the first one has already done so.
  QStringEncoder expected(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  EXPECT_EQ(ReadFile("wide.journal"),
            QByteArray(expected(QStringLiteral("2024-01-01 café\n  a  €1\n\n2024-01-03 ü\n"))));
}

// A write that fails after the new bytes reached the temporary file keeps the old file.
TEST_F(DesktopFileSystemTest, AFailedCommitLeavesTheOldFileAndNoTemporaryFile) {
  const QByteArray original("2024-01-01 a\n  x\n\n2024-01-02 b\n  y\n");
  WriteFile("main.journal", original);
  // Both lists are filled inside the hook, so they record the state at the moment just before the
  // replace would happen.
  QByteArrayList temporary_contents;
  QByteArrayList old_contents;
  // The hook gets the temporary file after the new content has been written. Throwing from it
  // stands for a failure at the last step before the old file is replaced.
  DesktopFileSystem failing(AtomicFileWriter([&](QFileDevice& temporary) {
    // The temporary file may have no name (Linux O_TMPFILE): read it through its descriptor.
    QFile reader(QStringLiteral("/proc/self/fd/%1").arg(temporary.handle()));
    EXPECT_TRUE(reader.open(QIODevice::ReadOnly));
    // Opening the descriptor's path gives a separate read position that starts at 0, so the whole
    // content is read without moving the writer's own position.
    temporary_contents.append(reader.readAll());
    // The journal must still hold its old text at this point, which shows that the new bytes are
    // not written into it directly.
    old_contents.append(ReadFile("main.journal"));
    throw Exception(QStringLiteral("No space left on device"));
  }));

  const Result<Unit> sought =
      WaitFor(failing.SeekWriteAsync(Path("main.journal"), 0, QStringLiteral("new\n")));
  // The same failure is reported under the code of the operation that was called, so the two
  // writes give different codes with an equal message.
  const Result<Unit> replaced =
      WaitFor(failing.WriteAllTextAsync(Path("main.journal"), QStringLiteral("all new\n")));

  EXPECT_EQ(sought.Error(),
            (Error{ErrorCode::FileSystem::SeekWrite, QStringLiteral("No space left on device")}));
  EXPECT_EQ(replaced.Error(), (Error{ErrorCode::FileSystem::WriteAllText,
                                     QStringLiteral("No space left on device")}));
  // The temporary file of a seek write holds the complete new file, the untouched second record
  // included, and not just the replaced block.
  EXPECT_EQ(temporary_contents, (QByteArrayList{"new\n2024-01-02 b\n  y\n", "all new\n"}));
  EXPECT_EQ(old_contents, (QByteArrayList{original, original}));
  EXPECT_EQ(ReadFile("main.journal"), original);
  EXPECT_EQ(FolderNames(), QStringList{"main.journal"});
}

// The atomic replace puts a new file in place; it must look like the old one to the user.
TEST_F(DesktopFileSystemTest, ARewriteKeepsPermissionsAndWritesThroughALink) {
  WriteFile("real/main.journal", "2024-01-01 a\n  x\n");
  // Set to values that a newly created file would hardly get by default, so the check at the end
  // fails if the rewrite does not carry them over.
  QFile::setPermissions(Path("real/main.journal"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_TRUE(QFile::link(Path("real/main.journal"), Path("link.journal")));

  ASSERT_TRUE(
      WaitFor(files_.SeekWriteAsync(Path("link.journal"), 0, QStringLiteral("2024-01-02 b\n")))
          .IsOk());

  // Renaming a new file onto the link's own path would turn the link into a plain file and leave
  // the real journal unchanged. The write has to follow the link first.
  EXPECT_TRUE(QFileInfo(Path("link.journal")).isSymLink());
  EXPECT_EQ(ReadFile("real/main.journal"), "2024-01-02 b\n");
  // Qt also reports what the current user may do, in the bits 0x0700. The mask drops them: 0x6640
  // becomes 0x6040, which is read and write for the owner and read for the group.
  const QFile::Permissions owner_group_other(0x7077);  // the "user" bits repeat the owner's
  EXPECT_EQ(QFile::permissions(Path("real/main.journal")) & owner_group_other,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// ---- Reading and writing whole files ----

// A large file's read or write runs on another thread (an edit of a big journal must not hold the
// screens) and resumes the caller on its own; it behaves as the small file's does, failures and
// the atomic replace included.
TEST_F(DesktopFileSystemTest, LargeFilesAreReadAndWrittenOffTheCallingThreadAlike) {
  // One record is 18 bytes, so the loop stops at 116509 copies or 2097162 bytes, just above 2 MiB.
  QByteArray record("2024-01-01 a\n  x\n\n");
  QByteArray large;
  while (large.size() < (2 << 20)) large += record;
  WriteFile("main.journal", large);
  QList<QThread*> writers;
  // The hook reads this by reference, so setting it later makes the next writes of the same
  // instance fail.
  bool fail = false;
  DesktopFileSystem files(AtomicFileWriter([&](QFileDevice&) {
    // Notes the thread on which each write runs. The order of the entries matters, since the
    // checks at the end go by index.
    writers.append(QThread::currentThread());
    if (fail) throw Exception(QStringLiteral("No space left on device"));
  }));
  QThread* const caller = QThread::currentThread();

  const Result<QByteArray> read = WaitFor(files.ReadAllBytesAsync(Path("main.journal")));
  ASSERT_TRUE(read.IsOk());
  EXPECT_EQ(read.Value(), large);
  // After the wait, the test itself must still be on its own thread, although the work was done
  // elsewhere.
  EXPECT_EQ(QThread::currentThread(), caller);

  ASSERT_TRUE(
      WaitFor(files.SeekWriteAsync(Path("main.journal"), 0, QStringLiteral("2024-01-02 b\n")))
          .IsOk());
  // Only the first record is replaced. The rest of the expected file is the old content without
  // its first 18 bytes.
  EXPECT_EQ(ReadFile("main.journal"), "2024-01-02 b\n" + large.sliced(record.size()));
  ASSERT_TRUE(WaitFor(files.AppendTextAsync(Path("main.journal"), QStringLiteral("2024-01-03 c\n")))
                  .IsOk());
  EXPECT_TRUE(ReadFile("main.journal").endsWith("\n\n2024-01-03 c\n"));
  ASSERT_TRUE(WaitFor(files.WriteAllBytesAsync(Path("main.journal"), large)).IsOk());
  EXPECT_EQ(ReadFile("main.journal"), large);
  const Result<QString> text = WaitFor(files.ReadAllTextAsync(Path("main.journal")));
  ASSERT_TRUE(text.IsOk());
  // The text is plain ASCII, so the number of characters equals the number of bytes.
  EXPECT_EQ(text.Value().size(), large.size());

  fail = true;
  // One byte is added so that the new content differs from the old. Writing the same bytes could
  // not show whether the old file was kept. The failure carries the WriteAllText code, although
  // WriteAllBytesAsync was called.
  const Result<Unit> failed = WaitFor(files.WriteAllBytesAsync(Path("main.journal"), large + "x"));
  EXPECT_EQ(failed.Error(), (Error{ErrorCode::FileSystem::WriteAllText,
                                   QStringLiteral("No space left on device")}));
  EXPECT_EQ(ReadFile("main.journal"), large);
  EXPECT_EQ(FolderNames(), QStringList{"main.journal"});
  EXPECT_EQ(QThread::currentThread(), caller);

  // A small file stays on the calling thread.
  fail = false;
  // record has 18 bytes, and its write must not be handed to another thread.
  ASSERT_TRUE(WaitFor(files.WriteAllBytesAsync(Path("small.journal"), record)).IsOk());
  // Five writes reached the hook: the seek write, the append, the two large whole-file writes, of
  // which the second failed, and the small one. The append is counted, so it too goes through the
  // atomic replace.
  ASSERT_EQ(writers.size(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_NE(writers[i], caller) << i;
  EXPECT_EQ(writers[4], caller);
}

// A file of megabytes is read in stretches side by side: each lands in its own place, however
// the file's size falls among them.
TEST_F(DesktopFileSystemTest, AFileOfMegabytesIsReadWholeInItsOrder) {
  // The second size is 9441281 bytes, an odd number, so the file cannot divide into equal
  // stretches of an even length and its last word is cut short after one byte.
  for (const qsizetype size : {qsizetype{4} << 20, (qsizetype{9} << 20) + 4097}) {
    SCOPED_TRACE(size);
    QByteArray bytes(size, Qt::Uninitialized);
    // Each 8-byte word holds its own number.
    for (qsizetype i = 0; i < size; ++i)
      bytes[i] = static_cast<char>(((i / 8) >> (8 * (i % 8))) & 0xFF);
    WriteFile("large.journal", bytes);
    const Result<QByteArray> read = WaitFor(files_.ReadAllBytesAsync(Path("large.journal")));
    ASSERT_TRUE(read.IsOk());
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of data on a failure.
    EXPECT_TRUE(read.Value() == bytes);
  }
}

TEST_F(DesktopFileSystemTest, ReadAllTextDecodesUtf8AndSkipsAByteOrderMark) {
  struct Case {
    QByteArray bytes;
    QString text;
  };
  QStringEncoder utf16be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
  QStringEncoder utf32le(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
  // A byte-order mark selects the encoding and is left out of the text, and without one the file
  // is read as UTF-8. A byte that does not decode becomes U+FFFD and is no error, so the text of
  // such a file cannot be written back without loss.
  const Case cases[] = {
      {"caf\xC3\xA9\n", QStringLiteral("café\n")},
      {kBom + "caf\xC3\xA9\n", QStringLiteral("café\n")},
      {utf16be(QStringLiteral("€ wide")), QStringLiteral("€ wide")},
      {utf32le(QStringLiteral("€ wider")), QStringLiteral("€ wider")},
      {"bad \xFF end", QStringLiteral("bad \uFFFD end")},
      {"", QString()},
  };
  for (const Case& c : cases) {
    WriteFile("file.txt", c.bytes);
    const Result<QString> read = WaitFor(files_.ReadAllTextAsync(Path("file.txt")));
    ASSERT_TRUE(read.IsOk());
    // The bytes are shown in hex because some cases are not printable text.
    EXPECT_EQ(read.Value(), c.text) << c.bytes.toHex().toStdString();
  }
}

TEST_F(DesktopFileSystemTest, ReadingAMissingFileOrAFolderFails) {
  const Result<QString> missing = WaitFor(files_.ReadAllTextAsync(Path("missing.txt")));
  EXPECT_EQ(missing.Error(), (Error{ErrorCode::FileSystem::ReadAllText,
                                    QStringLiteral("No such file or directory")}));
  const auto opened = WaitFor(files_.OpenReadAsync(Path("missing.txt")));
  EXPECT_EQ(opened.Error(),
            (Error{ErrorCode::FileSystem::OpenRead, QStringLiteral("No such file or directory")}));
  // On Linux a folder can be opened at the system level, so it needs a refusal of its own. Only
  // the code is checked here, not the message.
  QDir().mkpath(Path("folder"));
  EXPECT_EQ(WaitFor(files_.OpenReadAsync(Path("folder"))).Error().Code,
            ErrorCode::FileSystem::OpenRead);
}

TEST_F(DesktopFileSystemTest, OpenReadGivesTheRawBytesAndAllowsOtherReaders) {
  WriteFile("main.journal", kBom + "raw \xFF");
  const auto first = WaitFor(files_.OpenReadAsync(Path("main.journal")));
  // The second reader is opened while the first is still open and unread. Each must then deliver
  // the whole file from its own position, byte-order mark and invalid byte included.
  const auto second = WaitFor(files_.OpenReadAsync(Path("main.journal")));
  ASSERT_TRUE(first.IsOk());
  ASSERT_TRUE(second.IsOk());
  EXPECT_EQ(first.Value()->readAll(), kBom + "raw \xFF");
  EXPECT_EQ(second.Value()->readAll(), kBom + "raw \xFF");
}

TEST_F(DesktopFileSystemTest, OpenWriteCreatesFoldersAndDoesNotTruncate) {
  WriteFile("old.journal", "0123456789");
  {
    // The inner scope matters: the device is closed when opened is destroyed, and only then are
    // buffered bytes sure to be in the file that is read below.
    const auto opened = WaitFor(files_.OpenWriteAsync(Path("old.journal")));
    ASSERT_TRUE(opened.IsOk());
    opened.Value()->write("abc");
  }
  // Writing starts at the first byte and leaves the rest: three of the ten digits are overwritten
  // and seven remain.
  EXPECT_EQ(ReadFile("old.journal"), "abc3456789");

  {
    // Neither new nor new/deeper exists yet, so opening for writing has to make both.
    const auto opened = WaitFor(files_.OpenWriteAsync(Path("new/deeper/file.journal")));
    ASSERT_TRUE(opened.IsOk());
    opened.Value()->write("fresh");
  }
  EXPECT_EQ(ReadFile("new/deeper/file.journal"), "fresh");
}

TEST_F(DesktopFileSystemTest, OpenWriteOnAFolderFails) {
  QDir().mkpath(Path("folder"));
  EXPECT_EQ(WaitFor(files_.OpenWriteAsync(Path("folder"))).Error().Code,
            ErrorCode::FileSystem::OpenWrite);
}

TEST_F(DesktopFileSystemTest, WriteAllTextCreatesFoldersAndReplacesTheWholeFileWithoutBom) {
  ASSERT_TRUE(
      WaitFor(files_.WriteAllTextAsync(Path("a/b/main.journal"), QStringLiteral("long € text\n")))
          .IsOk());
  EXPECT_EQ(ReadFile("a/b/main.journal"), "long \xE2\x82\xAC text\n");

  // The old file is longer and has a byte-order mark. Nothing of either may remain, whereas
  // SeekWriteAsync and AppendTextAsync keep the mark.
  WriteFile("bom.journal", kBom + "a much longer old content\n");
  ASSERT_TRUE(
      WaitFor(files_.WriteAllTextAsync(Path("bom.journal"), QStringLiteral("short"))).IsOk());
  EXPECT_EQ(ReadFile("bom.journal"), "short");
}

TEST_F(DesktopFileSystemTest, WriteAllTextOverAFolderFails) {
  // The folder is not empty, so the last check can show that the failed write did not remove or
  // replace its content.
  QDir().mkpath(Path("folder/inner"));
  const Result<Unit> written =
      WaitFor(files_.WriteAllTextAsync(Path("folder"), QStringLiteral("x")));
  ASSERT_FALSE(written.IsOk());
  EXPECT_EQ(written.Error().Code, ErrorCode::FileSystem::WriteAllText);
  EXPECT_FALSE(written.Error().Message.isEmpty());
  EXPECT_EQ(FolderNames("folder"), QStringList{"inner"});
}

TEST_F(DesktopFileSystemTest, AppendTextAppendsAndCreatesTheFileButNotItsFolder) {
  // The mark is already in the file. The append must leave it alone and must not put a second one
  // before the new text.
  WriteFile("main.journal", kBom + "one\n");
  ASSERT_TRUE(
      WaitFor(files_.AppendTextAsync(Path("main.journal"), QStringLiteral("two €\n"))).IsOk());
  EXPECT_EQ(ReadFile("main.journal"), kBom + "one\ntwo \xE2\x82\xAC\n");

  ASSERT_TRUE(
      WaitFor(files_.AppendTextAsync(Path("new.journal"), QStringLiteral("first\n"))).IsOk());
  EXPECT_EQ(ReadFile("new.journal"), "first\n");

  // A missing file is created but a missing folder is an error, unlike WriteAllTextAsync and
  // OpenWriteAsync, which make the folders they need.
  const Result<Unit> no_folder =
      WaitFor(files_.AppendTextAsync(Path("missing/new.journal"), QStringLiteral("x")));
  EXPECT_EQ(no_folder.Error(), (Error{ErrorCode::FileSystem::AppendText,
                                      QStringLiteral("No such file or directory")}));
  EXPECT_FALSE(Exists("missing"));
}

TEST_F(DesktopFileSystemTest, AppendTextWithACancelledTokenWritesNothing) {
  CancellationTokenSource source;
  source.Cancel();
  const Result<Unit> appended =
      WaitFor(files_.AppendTextAsync(Path("new.journal"), QStringLiteral("x"), source.Token()));
  // A cancelled append is reported like any other failure, with the operation's own code and the
  // message of OperationCancelled.
  EXPECT_EQ(appended.Error(),
            (Error{ErrorCode::FileSystem::AppendText, OperationCancelled().Message()}));
  // The token is looked at before the file is created, so not even an empty file appears.
  EXPECT_FALSE(Exists("new.journal"));
}

// ---- Existence, folders, deletion ----

TEST_F(DesktopFileSystemTest, FileAndFolderExistenceTellFilesFromFolders) {
  WriteFile("file.journal", "x");
  QDir().mkpath(Path("folder"));
  struct Case {
    QString relative;
    bool file;
    bool folder;
  };
  // The last case goes through a file as if it were a folder. The system reports that as an error,
  // yet both questions must simply answer no.
  for (const Case& c : {Case{"file.journal", true, false}, Case{"folder", false, true},
                        Case{"missing", false, false}, Case{"file.journal/inside", false, false}}) {
    EXPECT_EQ(WaitFor(files_.FileExistsAsync(Path(c.relative))).Value(), c.file)
        << c.relative.toStdString();
    EXPECT_EQ(WaitFor(files_.FolderExistsAsync(Path(c.relative))).Value(), c.folder)
        << c.relative.toStdString();
  }
}

TEST_F(DesktopFileSystemTest, CreateFolderMakesMissingParentsAndAcceptsAnExistingFolder) {
  ASSERT_TRUE(WaitFor(files_.CreateFolderAsync(Path("a/b/c"))).IsOk());
  EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
  // Asking for a folder that is already there succeeds, so callers need not check first.
  EXPECT_TRUE(WaitFor(files_.CreateFolderAsync(Path("a/b"))).IsOk());
}

TEST_F(DesktopFileSystemTest, CreateFolderWhereAFileStandsFails) {
  WriteFile("taken", "x");
  // The parent is a file, so no folder can be made below it. The file must not be replaced to make
  // room.
  const Result<Unit> created = WaitFor(files_.CreateFolderAsync(Path("taken/sub")));
  ASSERT_FALSE(created.IsOk());
  EXPECT_EQ(created.Error().Code, ErrorCode::FileSystem::CreateFolder);
  EXPECT_EQ(created.Error().Message, QStringLiteral("Not a directory"));
  EXPECT_EQ(ReadFile("taken"), "x");
}

TEST_F(DesktopFileSystemTest, DeleteRemovesAFileOnlyAndIgnoresMissingPathsAndFolders) {
  WriteFile("file.journal", "x");
  WriteFile("folder/kept.journal", "y");
  EXPECT_TRUE(WaitFor(files_.DeleteAsync(Path("file.journal"))).IsOk());
  // Deleting something that is not there counts as success, so callers may repeat a delete.
  EXPECT_TRUE(WaitFor(files_.DeleteAsync(Path("missing.journal"))).IsOk());
  // A folder is left alone but still reported as success, so an Ok result does not prove that
  // something was removed.
  EXPECT_TRUE(WaitFor(files_.DeleteAsync(Path("folder"))).IsOk());
  EXPECT_FALSE(Exists("file.journal"));
  EXPECT_EQ(ReadFile("folder/kept.journal"), "y");
}

// ---- Listings ----

class DesktopFileSystemListingTest : public DesktopFileSystemTest {
 protected:
  // The tree has hidden names at the top and in a folder, three levels of depth, and one extension
  // in capitals to show that matching respects case. The top level alone holds three folders and
  // four files, which the directory listing test counts.
  DesktopFileSystemListingTest() {
    for (const char* relative :
         {"a.journal", ".hidden.journal", "2024.journal", "notes.txt", "sub/b.journal",
          "sub/deeper/c.journal", "sub/deeper/2023.JOURNAL", ".hiddendir/d.journal"}) {
      WriteFile(relative, "x");
    }
    QDir().mkpath(Path("empty"));
  }

  // Paths are made relative to the temporary folder and sorted, because the listing promises no
  // order and the folder's name changes with each run.
  QStringList Listed(const QString& pattern) {
    const Result<QStringList> listed = WaitFor(files_.ListFilesAsync(Path(), pattern));
    EXPECT_TRUE(listed.IsOk());
    QStringList relative;
    for (const QString& path : listed.Value()) relative.append(QDir(Path()).relativeFilePath(path));
    return Sorted(relative);
  }
};

TEST_F(DesktopFileSystemListingTest, ListFilesMatchesNamesAtEveryDepthHiddenOnesIncluded) {
  EXPECT_EQ(Listed("*"),
            Sorted({"a.journal", ".hidden.journal", "2024.journal", "notes.txt", "sub/b.journal",
                    "sub/deeper/c.journal", "sub/deeper/2023.JOURNAL", ".hiddendir/d.journal"}));
  // 2023.JOURNAL is missing from the expected names, so the pattern is case-sensitive.
  EXPECT_EQ(Listed("*.journal"),
            Sorted({"a.journal", ".hidden.journal", "2024.journal", "sub/b.journal",
                    "sub/deeper/c.journal", ".hiddendir/d.journal"}));
  // A question mark stands for exactly one character, so .hidden.journal and 2024.journal do not
  // match.
  EXPECT_EQ(Listed("?.journal"),
            Sorted({"a.journal", "sub/b.journal", "sub/deeper/c.journal", ".hiddendir/d.journal"}));
  // Two question marks take two characters, and the star after the dot accepts an extension in any
  // case.
  EXPECT_EQ(Listed("20??.*"), Sorted({"2024.journal", "sub/deeper/2023.JOURNAL"}));
  EXPECT_EQ(Listed("*o*e*.t?t"), QStringList{"notes.txt"});
  // A pattern without wildcards must equal the whole file name, not the path. That is why it finds
  // the file inside sub and does not find a.journal.
  EXPECT_EQ(Listed("b.journal"), QStringList{"sub/b.journal"});
  // No match gives an empty list and a successful result, unlike a missing folder.
  EXPECT_EQ(Listed("*.ledger"), QStringList{});
}

TEST_F(DesktopFileSystemListingTest, ListFilesGivesFullPathsAndFailsForAMissingFolder) {
  const Result<QStringList> listed = WaitFor(files_.ListFilesAsync(Path("sub/deeper"), "c.*"));
  EXPECT_EQ(listed.Value(), QStringList{Path("sub/deeper/c.journal")});

  const Result<QStringList> missing = WaitFor(files_.ListFilesAsync(Path("missing"), "*"));
  EXPECT_EQ(missing.Error(),
            (Error{ErrorCode::FileSystem::ListFiles, QStringLiteral("No such file or directory")}));
}

TEST_F(DesktopFileSystemListingTest, ListDirectoryGivesOneLevelFoldersFirst) {
  const Result<std::vector<DirectoryEntry>> listed = WaitFor(files_.ListDirectoryAsync(Path()));
  ASSERT_TRUE(listed.IsOk());
  // Each group in the platform's own order, which an unsorted QDir listing also gives.
  std::vector<DirectoryEntry> expected;
  // Builds the expected entries straight from QDir for one kind at a time. Calling it for folders
  // first and then for files gives the order the listing must have.
  const auto add = [&](QDir::Filters filter, bool is_folder) {
    for (const QString& name :
         QDir(Path()).entryList(filter | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted)) {
      expected.push_back({name, Path() + u'/' + name, is_folder});
    }
  };
  add(QDir::Dirs, true);
  add(QDir::Files, false);
  EXPECT_EQ(listed.Value(), expected);
  // Guards the expectation itself: had QDir returned nothing, two empty lists would compare equal
  // and the test would prove little.
  EXPECT_EQ(expected.size(), 7u);  // 3 folders, 4 files
  // Index 2 is the last folder and index 3 the first file, so the change from one group to the
  // other lies exactly between them.
  EXPECT_TRUE(expected[2].IsFolder);
  EXPECT_FALSE(expected[3].IsFolder);
}

TEST_F(DesktopFileSystemListingTest, ListDirectoryOfAFileOrAMissingFolderFails) {
  EXPECT_EQ(
      WaitFor(files_.ListDirectoryAsync(Path("missing"))).Error(),
      (Error{ErrorCode::FileSystem::ListDirectory, QStringLiteral("No such file or directory")}));
  EXPECT_EQ(WaitFor(files_.ListDirectoryAsync(Path("a.journal"))).Error(),
            (Error{ErrorCode::FileSystem::ListDirectory, QStringLiteral("Not a directory")}));
  // An empty folder is a success without entries, which callers can tell apart from the two errors
  // above.
  EXPECT_TRUE(WaitFor(files_.ListDirectoryAsync(Path("empty"))).Value().empty());
}

TEST(DirectoryEntry, TextIsTheRecordForm) {
  EXPECT_EQ((DirectoryEntry{"2024.journal", "/j/2024.journal", false}).ToString(),
            QStringLiteral("DirectoryEntry { Name = 2024.journal, FullPath = /j/2024.journal, "
                           "IsFolder = False }"));
}

// ---- SaveFileToDeviceAsync ----

class SaveFileToDeviceTest : public DesktopFileSystemTest {
 protected:
  // The Downloads folder is found through HOME, so pointing HOME at the temporary folder keeps the
  // tests out of the user's real one. The old value is read in the initializer, before it is
  // overwritten.
  SaveFileToDeviceTest() : old_home_(qgetenv("HOME")) { qputenv("HOME", Path().toUtf8()); }
  // HOME belongs to the whole process, so it has to be put back for the tests that run afterwards.
  ~SaveFileToDeviceTest() override { qputenv("HOME", old_home_); }

  QByteArray old_home_;
};

TEST_F(SaveFileToDeviceTest, WritesIntoDownloadsQuintavelAndReplacesAnOldCopy) {
  const QString first =
      WaitFor(files_.SaveFileToDeviceAsync("report.csv", QStringLiteral("a,€\n")));
  // The call returns the full path of the saved file and creates both Downloads and quintavel when
  // they are missing.
  EXPECT_EQ(first, Path("Downloads/quintavel/report.csv"));
  EXPECT_EQ(ReadFile("Downloads/quintavel/report.csv"), "a,\xE2\x82\xAC\n");

  // Saving under a name already in use replaces the old copy and does not pick a new name.
  WaitFor(files_.SaveFileToDeviceAsync("report.csv", QStringLiteral("b")));
  EXPECT_EQ(ReadFile("Downloads/quintavel/report.csv"), "b");
}

TEST_F(SaveFileToDeviceTest, AFailureIsThrown) {
  // A file in the place of the Downloads folder makes creating the subfolder impossible. The
  // method returns a plain path and no Result, so an exception is its way to report this.
  WriteFile("Downloads", "a file where the folder should be");
  EXPECT_THROW(WaitFor(files_.SaveFileToDeviceAsync("report.csv", QStringLiteral("x"))), Exception);
}

}  // namespace
}  // namespace quintavel
