#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <variant>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

class JournalFileWalkerTest : public testing::TempDirTest {
 protected:
  static constexpr std::int32_t kMaxDepth = 7;

  // Walks and notes each result the visitor receives as "<what> <name> (<file>)", the file
  // relative to the temporary folder.
  Result<Unit> Walk(const QString& entry, JournalFileWalker& walker,
                    std::function<Result<Unit>(const ParseResult&)> check = {}) {
    return WaitFor(walker.WalkAsync(entry, [this, check](const ParseResult& result) {
      seen_.append(Describe(result));
      return check ? check(result) : Result<Unit>();
    }));
  }
  Result<Unit> Walk(const QString& entry) { return Walk(entry, walker_); }

  QString Describe(const ParseResult& result) const {
    if (const auto* record = std::get_if<RecordParseResult>(&result)) {
      return QStringLiteral("record %1 (%2)")
          .arg(record->Record.Payee, Relative(record->Record.Source->File));
    }
    if (const auto* account = std::get_if<AccountParseResult>(&result)) {
      return QStringLiteral("account ") + account->Account.Path.ToString();
    }
    if (const auto* comment = std::get_if<CommentParseResult>(&result)) {
      return QStringLiteral("comment ") + comment->Text;
    }
    return ToText(result);
  }

  QString Relative(const QString& path) const {
    return path.startsWith(Path()) ? QDir(Path()).relativeFilePath(path) : path;
  }

  QStringList Visited(const JournalFileWalker& walker) const {
    QStringList relative;
    for (const QString& path : walker.VisitedFiles()) relative.append(Relative(path));
    return relative;
  }

  static QByteArray RecordText(const char* date, const char* payee) {
    return QByteArray(date) + ' ' + payee + "\n  Expenses:Food  $1\n  Assets:Cash\n";
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  JournalFileWalker walker_{files_, JournalParser(), kMaxDepth};
  QStringList seen_;
};

TEST_F(JournalFileWalkerTest, IncludedResultsArriveAtThePlaceOfTheirIncludeLine) {
  WriteFile("main.journal",
            "; head\n"
            "include accounts.journal\n" +
                RecordText("2024-01-01", "Before") + "include years/2024.journal\n" +
                RecordText("2024-03-01", "After"));
  WriteFile("accounts.journal", "account Assets:Cash\n");
  WriteFile("years/2024.journal", RecordText("2024-02-01", "Included") + "; tail\n");

  const Result<Unit> walked = Walk(Path("main.journal"));

  ASSERT_TRUE(walked.IsOk()) << walked.Error().Message.toStdString();
  // A left-margin include ends the transaction above it, so that record comes first.
  EXPECT_EQ(seen_,
            (QStringList{"comment head", "account Assets:Cash", "record Before (main.journal)",
                         "record Included (years/2024.journal)", "comment tail",
                         "record After (main.journal)"}));
  EXPECT_EQ(Visited(walker_),
            (QStringList{"main.journal", "accounts.journal", "years/2024.journal"}));
}

// Included files are read and parsed ahead of their turn, side by side; what reaches the visitor
// and the file observer is still the walk in include order, each file once, where first reached.
TEST_F(JournalFileWalkerTest, FilesReadAheadStillArriveInIncludeOrderOnce) {
  WriteFile("main.journal", "include a.journal\ninclude b.journal\n" +
                                RecordText("2024-01-05", "Main") + "include c.journal\n");
  WriteFile("a.journal", RecordText("2024-01-01", "A1") + "include c.journal\n" +
                             RecordText("2024-01-02", "A2"));
  WriteFile("b.journal", RecordText("2024-01-03", "B") + "include missing/*.journal\n");
  WriteFile("c.journal", RecordText("2024-01-04", "C"));
  QStringList observed;
  walker_.SetFileObserver(
      [&](const QString& path, const QByteArray&) { observed.append(Relative(path)); });

  const Result<Unit> walked = Walk(Path("main.journal"));

  ASSERT_FALSE(walked.IsOk());
  // The glob's folder is missing: the walk stops there, after B, as it did file by file.
  EXPECT_EQ(seen_, (QStringList{"record A1 (a.journal)", "record C (c.journal)",
                                "record A2 (a.journal)", "record B (b.journal)"}));
  EXPECT_EQ(observed, (QStringList{"main.journal", "a.journal", "c.journal", "b.journal"}));

  WriteFile("b.journal", RecordText("2024-01-03", "B"));
  seen_.clear();
  observed.clear();
  JournalFileWalker again(files_, JournalParser(), kMaxDepth);
  again.SetFileObserver(
      [&](const QString& path, const QByteArray&) { observed.append(Relative(path)); });
  ASSERT_TRUE(Walk(Path("main.journal"), again).IsOk());
  EXPECT_EQ(seen_,
            (QStringList{"record A1 (a.journal)", "record C (c.journal)", "record A2 (a.journal)",
                         "record B (b.journal)", "record Main (main.journal)"}));
  EXPECT_EQ(Visited(again), (QStringList{"main.journal", "a.journal", "c.journal", "b.journal"}));
}

// A long file is read in stretches side by side: every byte arrives where it stands in the file.
TEST_F(JournalFileWalkerTest, ALongFileArrivesWholeAndInOrder) {
  QByteArray text;
  int records = 0;
  while (text.size() < (6 << 20) + 12'345) {
    text +=
        RecordText("2024-01-01", QByteArray("Payee " + QByteArray::number(records++)).constData());
  }
  WriteFile("long.journal", text);
  QByteArray observed;
  walker_.SetFileObserver([&](const QString&, const QByteArray& bytes) { observed = bytes; });

  ASSERT_TRUE(Walk(Path("long.journal")).IsOk());

  EXPECT_TRUE(observed == text) << "read " << observed.size() << " of " << text.size() << " bytes";
  ASSERT_EQ(seen_.size(), records);
  EXPECT_EQ(seen_.front(), u"record Payee 0 (long.journal)");
  EXPECT_EQ(seen_.back(), QStringLiteral("record Payee %1 (long.journal)").arg(records - 1));
}

TEST_F(JournalFileWalkerTest, ResultsCarryThePathTheWalkerReachedTheFileBy) {
  WriteFile("main.journal", "include ./sub/../other.journal\n");
  WriteFile("other.journal", RecordText("2024-01-01", "Other"));
  QDir().mkpath(Path("sub"));
  std::optional<QString> file;
  ASSERT_TRUE(Walk(Path("main.journal"), walker_, [&](const ParseResult& result) {
                file = std::get<RecordParseResult>(result).Record.Source->File;
                return Result<Unit>();
              }).IsOk());
  EXPECT_EQ(file, Path("") + "/./sub/../other.journal");
  EXPECT_EQ(Visited(walker_), (QStringList{"main.journal", "other.journal"}));
}

TEST_F(JournalFileWalkerTest, AGlobReadsMatchingFilesInSubfoldersAndAnEmptyMatchIsNoError) {
  WriteFile("main.journal", "include includes/*.journal\ninclude empty/*.journal\n" +
                                RecordText("2024-12-01", "Last"));
  WriteFile("includes/a.journal", RecordText("2024-01-01", "A"));
  WriteFile("includes/2023/b.journal", RecordText("2023-01-01", "B"));
  WriteFile("includes/2023/deeper/c.journal", RecordText("2023-02-01", "C"));
  WriteFile("includes/notes.txt", RecordText("2024-01-01", "NotAJournal"));
  QDir().mkpath(Path("empty"));

  const Result<Unit> walked = Walk(Path("main.journal"));

  ASSERT_TRUE(walked.IsOk()) << walked.Error().Message.toStdString();
  // A folder's own files come before its subfolders' files.
  EXPECT_EQ(seen_, (QStringList{
                       "record A (includes/a.journal)", "record B (includes/2023/b.journal)",
                       "record C (includes/2023/deeper/c.journal)", "record Last (main.journal)"}));
}

TEST_F(JournalFileWalkerTest, AMissingPlainIncludeFailsTheWalk) {
  WriteFile("main.journal", "include missing.journal\n" + RecordText("2024-01-01", "After"));

  const Result<Unit> walked = Walk(Path("main.journal"));

  EXPECT_EQ(walked.Error(), (Error{ErrorCode::JournalRepo::Load,
                                   QStringLiteral("File not found: ") + Path("missing.journal")}));
  EXPECT_TRUE(seen_.isEmpty());
  // It was looked for, so it counts as visited.
  EXPECT_EQ(Visited(walker_), (QStringList{"main.journal", "missing.journal"}));
}

TEST_F(JournalFileWalkerTest, AMissingEntryFileIsReportedByThePathAsPassed) {
  const QString entry = Path("sub/../main.journal");
  EXPECT_EQ(Walk(entry).Error(),
            (Error{ErrorCode::JournalRepo::Load, QStringLiteral("File not found: ") + entry}));
}

TEST_F(JournalFileWalkerTest, AGlobInAMissingFolderFailsWithTheListingError) {
  WriteFile("main.journal", "include nowhere/*.journal\n");
  EXPECT_EQ(Walk(Path("main.journal")).Error(),
            (Error{ErrorCode::FileSystem::ListFiles, QStringLiteral("No such file or directory")}));
}

TEST_F(JournalFileWalkerTest, AFileNamedTwiceInDifferentCaseIsReadOnce) {
  WriteFile("main.journal", "include a.journal\ninclude ./A.journal\ninclude main.journal\n");
  WriteFile("a.journal", RecordText("2024-01-01", "A"));

  ASSERT_TRUE(Walk(Path("main.journal")).IsOk());
  EXPECT_EQ(seen_, QStringList{"record A (a.journal)"});
  EXPECT_EQ(Visited(walker_), (QStringList{"main.journal", "a.journal"}));
}

TEST_F(JournalFileWalkerTest, AFileIncludingItselfIsReadOnce) {
  WriteFile("self.journal", "include self.journal\n" + RecordText("2024-01-01", "Self"));
  ASSERT_TRUE(Walk(Path("self.journal")).IsOk());
  EXPECT_EQ(seen_, QStringList{"record Self (self.journal)"});
}

TEST_F(JournalFileWalkerTest, AWalkerSkipsFilesItsEarlierWalksRead) {
  WriteFile("main.journal", "include prices.journal\n");
  WriteFile("prices.journal", "P 2024-01-01 EUR $1.10\n");
  ASSERT_TRUE(Walk(Path("main.journal")).IsOk());
  const qsizetype after_first = seen_.size();
  EXPECT_EQ(after_first, 1);

  ASSERT_TRUE(Walk(Path("prices.journal")).IsOk());
  EXPECT_EQ(seen_.size(), after_first);
}

// Nested includes: file k includes file k + 1; the entry file is at depth 0.
class IncludeDepthTest : public JournalFileWalkerTest {
 protected:
  void WriteChain(int files) {
    for (int k = 0; k < files; ++k) {
      QByteArray text = RecordText("2024-01-01", QByteArray::number(k));
      if (k + 1 < files) text += "include " + QByteArray::number(k + 1) + ".journal\n";
      WriteFile(QString::number(k) + ".journal", text);
    }
  }
};

TEST_F(IncludeDepthTest, SevenNestedIncludesAreRead) {
  WriteChain(8);  // depths 0 to 7
  ASSERT_TRUE(Walk(Path("0.journal")).IsOk());
  EXPECT_EQ(seen_.size(), 8);
}

TEST_F(IncludeDepthTest, TheEighthLevelFailsTheWholeWalk) {
  WriteChain(9);  // depths 0 to 8
  const Result<Unit> walked = Walk(Path("0.journal"));
  EXPECT_EQ(walked.Error(),
            (Error{ErrorCode::JournalRepo::Load,
                   QStringLiteral("Include depth exceeds 7: ") + Path("8.journal")}));
  // The refused file was never entered.
  EXPECT_EQ(walker_.VisitedFiles().size(), 8);
  EXPECT_FALSE(Visited(walker_).contains("8.journal"));
}

TEST_F(JournalFileWalkerTest, AFailingVisitorStopsTheWalkWithItsError) {
  WriteFile("main.journal", RecordText("2024-01-01", "First") + "include later.journal\n" +
                                RecordText("2024-02-01", "Second"));
  WriteFile("later.journal", RecordText("2024-03-01", "Later"));
  const Error refusal{ErrorCode::Exception, QStringLiteral("no thanks")};

  const Result<Unit> walked = Walk(Path("main.journal"), walker_,
                                   [&](const ParseResult&) { return Result<Unit>(refusal); });

  EXPECT_EQ(walked.Error(), refusal);
  EXPECT_EQ(seen_, QStringList{"record First (main.journal)"});
  EXPECT_EQ(Visited(walker_), QStringList{"main.journal"}) << "no later file is opened";
}

TEST_F(JournalFileWalkerTest, AVisitorFailingInsideAnIncludedFileStopsEverythingAfterIt) {
  WriteFile("main.journal",
            "include a.journal\n" + RecordText("2024-02-01", "Main") + "include b.journal\n");
  WriteFile("a.journal", RecordText("2024-01-01", "A1") + RecordText("2024-01-02", "A2"));
  WriteFile("b.journal", RecordText("2024-03-01", "B"));

  const Result<Unit> walked = Walk(Path("main.journal"), walker_, [](const ParseResult& result) {
    if (std::get<RecordParseResult>(result).Record.Payee == "A1") {
      return Result<Unit>(Error{ErrorCode::Exception, QStringLiteral("stop")});
    }
    return Result<Unit>();
  });

  EXPECT_EQ(walked.Error().Message, QStringLiteral("stop"));
  EXPECT_EQ(seen_, QStringList{"record A1 (a.journal)"});
  EXPECT_EQ(Visited(walker_), (QStringList{"main.journal", "a.journal"}));
}

TEST_F(JournalFileWalkerTest, ACancelledWalkThrows) {
  WriteFile("main.journal", RecordText("2024-01-01", "First"));
  CancellationTokenSource source;
  source.Cancel();
  EXPECT_THROW(
      WaitFor(walker_.WalkAsync(
          Path("main.journal"), [](const ParseResult&) { return Result<Unit>(); }, source.Token())),
      OperationCancelledException);
}

}  // namespace
}  // namespace quintavel
