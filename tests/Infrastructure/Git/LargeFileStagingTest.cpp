#include <git2.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <random>

#include "GitServiceFixture.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitLargeFileStaging.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace large_file_staging_test {

// Journal-like text of about `bytes` bytes, `serial` set in every record's memo.
QByteArray JournalText(qsizetype bytes, int serial = 0) {
  QByteArray text;
  for (int record = 0; text.size() < bytes; ++record) {
    text += "2024-" + QByteArray::number(1 + record % 12).rightJustified(2, '0') + "-" +
            QByteArray::number(1 + record % 28).rightJustified(2, '0') + " Grocer " +
            QByteArray::number(record % 97) + " | week " + QByteArray::number(serial) +
            "\n    expenses:food:groceries    " + QByteArray::number(record % 1000) +
            ".25 EUR\n    assets:bank:checking\n\n";
  }
  return text;
}

QByteArray RandomBytes(qsizetype bytes) {
  std::mt19937 generator(7);
  QByteArray out(bytes, Qt::Uninitialized);
  for (char& byte : out) byte = static_cast<char>(generator());
  return out;
}

QByteArray Inflate(const QByteArray& object, qsizetype expected) {
  QByteArray out(expected + 1, Qt::Uninitialized);
  uLongf length = static_cast<uLongf>(out.size());
  const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(object.constData()),
                                static_cast<uLong>(object.size()));
  if (status != Z_OK) return "inflate failed: " + QByteArray::number(status);
  out.truncate(static_cast<qsizetype>(length));
  return out;
}

struct CompressCase {
  const char* name;
  QByteArray content;
  int parts;
  qsizetype part_bytes;
};

class CompressLooseBlobTest : public ::testing::TestWithParam<CompressCase> {};

// The parts join into one zlib stream (header, the parts' blocks, the trailer's checksum over the
// whole) that inflates to the object: back-references across a part's start included.
TEST_P(CompressLooseBlobTest, InflatesToTheObjectWithItsHeader) {
  const CompressCase& c = GetParam();
  const QByteArray object = git::CompressLooseBlob(c.content, c.parts, c.part_bytes);
  const QByteArray expected = "blob " + QByteArray::number(c.content.size()) + '\0' + c.content;
  const QByteArray inflated = Inflate(object, expected.size());
  EXPECT_EQ(inflated.size(), expected.size());
  EXPECT_TRUE(inflated == expected);
  EXPECT_EQ(object.left(2), QByteArray("\x78\x01"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompressLooseBlobTest,
    ::testing::Values(CompressCase{"OnePart", JournalText(300'000), 1, 256 * 1024},
                      CompressCase{"ManyParts", JournalText(700'000), 8, 64 * 1024},
                      // Parts shorter than the window: each is primed with all the text before.
                      CompressCase{"PartsShorterThanTheWindow", JournalText(100'000), 8, 5'000},
                      CompressCase{"OneRepeatedByte", QByteArray(600'000, 'a'), 5, 100'000},
                      CompressCase{"Incompressible", RandomBytes(700'001), 3, 200'000},
                      CompressCase{"Empty", QByteArray(), 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

class LargeFileStagingTest : public GitServiceFixture {
 protected:
  // The file's bytes as git's command line reads them from the commit, unaltered.
  QByteArray CommittedBytes(const QString& revision) {
    QProcess process;
    process.setWorkingDirectory(Journal());
    process.start(QStringLiteral("git"),
                  {QStringLiteral("cat-file"), QStringLiteral("blob"), revision});
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
  }
};

TEST_F(LargeFileStagingTest, CommittedLargeFilesAreReadBackWholeByGit) {
  Initialize();
  // The first commit adds the file (libgit2 stages a new path); the later ones replace it.
  for (int serial = 0; serial < 3; ++serial) {
    const QByteArray text = JournalText(900'000, serial);
    CommitFile("includes/2024.journal", text, QStringLiteral("Edit %1").arg(serial));
    EXPECT_TRUE(CommittedBytes("HEAD:includes/2024.journal") == text) << serial;
  }
  Git({"fsck", "--strict", "--no-dangling"});
  EXPECT_EQ(CommitCount(), 3);
  // The index's stat data match the file: neither git nor a commit with nothing changed sees a
  // change.
  EXPECT_EQ(Git({"status", "--porcelain"}), "");
  ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Nothing"))).IsOk());
  EXPECT_EQ(CommitCount(), 3);
}

// The entry is the one libgit2 would make of the file, down to its stat data (which tell later
// comparisons of the folder with the index that the file is unchanged), and the object is git's.
TEST_F(LargeFileStagingTest, TheStagedEntryIsLibgit2sOwnAndTheObjectIsGits) {
  Initialize();
  CommitFile("big.journal", JournalText(700'000), QStringLiteral("Add"));
  CommitFile("small.journal", JournalText(1'000), QStringLiteral("Add"));
  const QByteArray text = JournalText(700'000, 1);
  WriteJournalFile("big.journal", text);
  WriteJournalFile("small.journal", JournalText(1'000, 1));
  WriteJournalFile("new.journal", text);

  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_open(&repository, Journal().toUtf8().constData()), 0);
  git_index* index = nullptr;
  ASSERT_EQ(git_repository_index(&index, repository), 0);
  // A short file and a path the index does not hold yet are left to libgit2.
  EXPECT_FALSE(git::StageLargeFile(repository, index, "small.journal"));
  EXPECT_FALSE(git::StageLargeFile(repository, index, "new.journal"));
  EXPECT_EQ(git_index_get_bypath(index, "new.journal", 0), nullptr);
  ASSERT_TRUE(git::StageLargeFile(repository, index, "big.journal"));
  const git_index_entry staged = *git_index_get_bypath(index, "big.journal", 0);
  ASSERT_EQ(git_index_add_bypath(index, "big.journal"), 0);
  const git_index_entry* theirs = git_index_get_bypath(index, "big.journal", 0);
  EXPECT_TRUE(git_oid_equal(&staged.id, &theirs->id));
  EXPECT_EQ(staged.mode, theirs->mode);
  EXPECT_EQ(staged.dev, theirs->dev);
  EXPECT_EQ(staged.ino, theirs->ino);
  EXPECT_EQ(staged.uid, theirs->uid);
  EXPECT_EQ(staged.gid, theirs->gid);
  EXPECT_EQ(staged.file_size, theirs->file_size);
  EXPECT_EQ(staged.mtime.seconds, theirs->mtime.seconds);
  EXPECT_EQ(staged.mtime.nanoseconds, theirs->mtime.nanoseconds);
  EXPECT_EQ(staged.ctime.seconds, theirs->ctime.seconds);
  EXPECT_EQ(staged.ctime.nanoseconds, theirs->ctime.nanoseconds);
  git_index_free(index);
  git_repository_free(repository);

  const QString sha = git::OidToSha(staged.id);
  EXPECT_TRUE(CommittedBytes(sha) == text);
  const QFileInfo object(Journal(".git/objects/" + sha.left(2) + "/" + sha.mid(2)));
  EXPECT_TRUE(object.isFile());
  EXPECT_EQ(object.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  Git({"fsck", "--strict"});
}

// Files whose blob is not their bytes as they stand, or whose entry is not a plain file's, go
// through libgit2 and come out as git makes them.
TEST_F(LargeFileStagingTest, FilteredAndExecutableFilesAreStagedAsGitStagesThem) {
  Initialize();
  WriteJournalFile(".gitattributes", "crlf.journal text eol=crlf\n");
  const QByteArray lf = JournalText(600'000);
  QByteArray crlf = lf;
  crlf.replace("\n", "\r\n");
  CommitFile("crlf.journal", crlf, QStringLiteral("Add"));
  CommitFile("tool.journal", lf, QStringLiteral("Add"));
  ASSERT_EQ(::chmod(Journal("tool.journal").toUtf8().constData(), 0755), 0);
  CommitFile("crlf.journal", crlf + "2024-02-01 More\r\n", QStringLiteral("Edit"));
  CommitFile("tool.journal", lf + "2024-02-01 More\n", QStringLiteral("Edit"));

  EXPECT_TRUE(CommittedBytes("HEAD:crlf.journal") == lf + "2024-02-01 More\n");
  EXPECT_EQ(Git({"ls-tree", "HEAD", "tool.journal"}).left(6), "100755");
  EXPECT_TRUE(CommittedBytes("HEAD:tool.journal") == lf + "2024-02-01 More\n");
  EXPECT_EQ(Git({"status", "--porcelain"}), "");
  Git({"fsck", "--strict", "--no-dangling"});
}

}  // namespace large_file_staging_test
}  // namespace quintavel::testing
