#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <variant>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/ParseResult.h"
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

// Include lines a broken or hostile folder can hold: each walk ends, reads every file once, and
// a path that cannot be read fails with the path.
TEST_F(JournalFileWalkerTest, CyclesLinksAndOddPathsEndWithEachFileReadOnce) {
  WriteFile("outside/shared.journal", RecordText("2024-01-09", "Shared"));
  struct Case {
    const char* name;
    QByteArray main;
    QStringList seen;
    QString error;  // empty: the walk succeeds
  };
  const std::vector<Case> cases = {
      {"TwoFilesIncludingEachOther",
       "include books/b.journal\n" + RecordText("2024-01-01", "Main"),
       {"record B (books/b.journal)", "record Main (main.journal)"},
       {}},
      // Files at every depth, the including file skipped; the link to the folder not followed.
      {"AGlobMatchingTheFileItStandsIn",
       "include *.journal\n" + RecordText("2024-01-01", "Main"),
       {"record B (books/b.journal)", "record Main (main.journal)",
        "record Shared (outside/shared.journal)"},
       {}},
      {"AnIncludeLeavingTheFolder",
       "include ../" + QFileInfo(Path()).fileName().toUtf8() + "/outside/shared.journal\n",
       {"record Shared (outside/shared.journal)"},
       {}},
      {"AnAbsolutePath",
       "include " + Path("outside/shared.journal").toUtf8() + "\n",
       {"record Shared (outside/shared.journal)"},
       {}},
      // No home-folder expansion: "~" is a folder name like any other.
      {"AHomeFolderPath",
       "include ~/shared.journal\n",
       {},
       "File not found: " + Path("~/shared.journal")},
      // A link to the folder it stands in: each pass goes one level deeper until the limit.
      {"AFolderLinkLoop",
       "include loop/main.journal\n",
       {},
       "Include depth exceeds 7: " + Path("loop/loop/loop/loop/loop/loop/loop/loop/main.journal")},
      // What never ends or never answers is no journal file: reading it would hang the load.
      {"ALinkToADevice", "include zero\n", {}, "Not a regular file: " + Path("zero")},
      {"ANamedPipe", "include pipe\n", {}, "Not a regular file: " + Path("pipe")},
  };
  WriteFile("books/b.journal", "include ../main.journal\n" + RecordText("2024-01-02", "B"));
  ASSERT_TRUE(QFile::link(Path(), Path("loop")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("zero")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    seen_.clear();
    WriteFile("main.journal", test.main);
    JournalFileWalker walker{files_, JournalParser(), kMaxDepth};
    const Result<Unit> walked = Walk(Path("main.journal"), walker);
    if (test.error.isEmpty()) {
      EXPECT_TRUE(walked.IsOk()) << walked.Error().Message.toStdString();
    } else {
      EXPECT_EQ(walked.Error(), (Error{ErrorCode::JournalRepo::Load, test.error}));
    }
    // (In the order the folder lists its files.)
    seen_.sort();
    EXPECT_EQ(seen_, test.seen);
  }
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

// Files long enough to be read in parts, one after the other, so the parts of one file are read
// while those of the file before are handed on.
class LongFilesWalkTest : public JournalFileWalkerTest {
 protected:
  // About `bytes` of records of `year`, with look-alikes (the same record again and again, the
  // same in every file: numbered file by file) and a commodity directive halfway that changes
  // how later amounts read. `include`, when given, stands halfway too.
  static QByteArray LongText(const char* year, qsizetype bytes, const QByteArray& include = {}) {
    QByteArray text;
    for (int n = 0; text.size() < bytes; ++n) {
      if (n % 53 == 0) {
        text += "2020-01-01 Look-alike\n  Expenses:Rent  $10.00\n  Assets:Cash\n\n";
        continue;
      }
      text += QByteArray(year) + "-0" + QByteArray::number(1 + n % 9) + "-1" +
              QByteArray::number(n % 10) + " Payee " + QByteArray::number(n) +
              "\n  Expenses:Food  " + QByteArray::number(n % 10) + ",345 EUR\n  Assets:Bank\n\n";
      if (text.size() > bytes / 2 && !include.isEmpty()) {
        text += "commodity 1.000,00 EUR\ninclude " + include + "\n";
        return text + LongText(year, bytes / 2);
      }
    }
    return text;
  }

  // Everything a result says, offsets, line numbers and ids included, the file relative.
  QString DescribeFully(const ParseResult& result) const {
    if (const auto* read = std::get_if<RecordParseResult>(&result)) {
      const Record& record = read->Record;
      QString text = QStringLiteral("record %1 %2 %3 @%4:%5+%6 (%7)")
                         .arg(record.Id.ToString(), record.Date.toString(Qt::ISODate), record.Payee)
                         .arg(record.Source->StartOffset)
                         .arg(record.Source->StartLine)
                         .arg(record.Source->Length)
                         .arg(Relative(record.Source->File));
      for (const Posting& posting : *record.Postings) {
        if (posting.Amount) text += u' ' + posting.Amount->Amount.ToString();
      }
      return text;
    }
    return ToText(result);
  }

  // What each file gives read alone in one pass, its includes followed in place, each file
  // once, with the decimal marks that the files read before it declared (as hledger reads them;
  // none of these files declares marks after an include that would change its own later lines).
  void ReadAlone(const QString& relative, QSet<QString>& read, QStringList& into,
                 JournalParser::DecimalMarks& marks) const {
    if (read.contains(relative)) return;
    read.insert(relative);
    const QByteArray bytes = ReadFile(relative);
    JournalParser::ParseRegion(
        bytes, JournalParser::Region{0, bytes.size(), 0}, Path(relative), marks,
        [&](ParseResult&& result) {
          if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
            if (commodity->DecimalMark) marks.insert(commodity->Commodity, *commodity->DecimalMark);
          }
          if (const auto* include = std::get_if<IncludeParseResult>(&result)) {
            ReadAlone(include->Path, read, into, marks);
          } else {
            into.append(DescribeFully(result));
          }
          return true;
        });
  }

  void WriteYears() {
    WriteFile("main.journal",
              "include 2021.journal\ninclude 2022.journal\ninclude 2023.journal\n"
              "include 2024.journal\ninclude 2021.journal\n" +
                  RecordText("2025-01-01", "Main"));
    WriteFile("2021.journal", LongText("2021", 1'200'000));
    // Its include is walked halfway, after the files that come after it were read ahead.
    WriteFile("2022.journal", LongText("2022", 1'300'000, "nested.journal"));
    WriteFile("nested.journal", LongText("2019", 700'000));
    WriteFile("2023.journal", RecordText("2023-01-01", "Short"));
    WriteFile("2024.journal", LongText("2024", 900'000));
  }
};

TEST_F(LongFilesWalkTest, ResultsArriveAsEachFileReadAloneGivesThem) {
  WriteYears();
  QStringList expected;
  QSet<QString> read;
  JournalParser::DecimalMarks marks;
  ReadAlone(QStringLiteral("main.journal"), read, expected, marks);

  QStringList walked;
  const Result<Unit> done =
      WaitFor(walker_.WalkAsync(Path("main.journal"), [&](const ParseResult& result) {
        walked.append(DescribeFully(result));
        return Result<Unit>();
      }));

  ASSERT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
  ASSERT_GT(expected.size(), 50'000);
  ASSERT_EQ(walked.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(walked[i], expected[i]) << "result " << i;
  }
  EXPECT_EQ(Visited(walker_), (QStringList{"main.journal", "2021.journal", "2022.journal",
                                           "nested.journal", "2023.journal", "2024.journal"}));
}

// A failure or a cancel in the middle of the second long file ends the walk there, while the
// parts of the files after it are under way.
TEST_F(LongFilesWalkTest, AFailureOrACancelInTheSecondFileEndsTheWalkThere) {
  WriteYears();
  for (const bool cancels : {false, true}) {
    SCOPED_TRACE(cancels ? "cancels" : "fails");
    CancellationTokenSource source;
    JournalFileWalker walker(files_, JournalParser(), kMaxDepth);
    int in_second = 0;
    qsizetype results = 0;
    const auto visit = [&](const ParseResult& result) -> Result<Unit> {
      ++results;
      const auto* record = std::get_if<RecordParseResult>(&result);
      if (!record || !record->Record.Source->File.Text().endsWith(u"2022.journal")) return Unit{};
      if (++in_second < 5000) return Unit{};
      if (cancels) {
        source.Cancel();
        return Unit{};
      }
      return Error{ErrorCode::Exception, QStringLiteral("stop")};
    };
    if (cancels) {
      EXPECT_THROW(WaitFor(walker.WalkAsync(Path("main.journal"), visit, source.Token())),
                   OperationCancelled);
    } else {
      EXPECT_EQ(WaitFor(walker.WalkAsync(Path("main.journal"), visit)).Error().Message,
                QStringLiteral("stop"));
    }
    EXPECT_EQ(in_second, 5000) << "nothing after the failure reaches the visitor";
    EXPECT_FALSE(Visited(walker).contains("nested.journal"));
    EXPECT_GT(results, 5000);
  }
}

TEST_F(JournalFileWalkerTest, ACancelledWalkThrows) {
  WriteFile("main.journal", RecordText("2024-01-01", "First"));
  CancellationTokenSource source;
  source.Cancel();
  EXPECT_THROW(
      WaitFor(walker_.WalkAsync(
          Path("main.journal"), [](const ParseResult&) { return Result<Unit>(); }, source.Token())),
      OperationCancelled);
}

}  // namespace
}  // namespace quintavel
