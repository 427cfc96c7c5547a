// The undo log of a journal operation: what a crash leaves is undone on the next load, a log cut
// short undoes only what it fully recorded, and a log never reaches outside the journal folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/AtomicFileWriter.h"
#include "Infrastructure/FileSystem/WriteFaults.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace {

class JournalIntentTest : public testing::TempDirTest {
 protected:
  JournalIntentTest() {
    WriteFile("journal/.git/HEAD", "ref: refs/heads/main\n");
    WriteFile("journal/main.journal", "include includes/2024.journal\n");
    WriteFile("journal/includes/2024.journal", "2024-01-01 A\n    x  $1\n    y\n");
  }
  QString Folder() const { return Path("journal"); }
  QString Log() const { return JournalIntent::LogPathFor(Folder()); }
  // A change as the journal's writers make one: a new file in place of the old.
  void Replace(const QString& relative, const QByteArray& bytes) const {
    AtomicFileWriter().Write(Path(relative), bytes);
  }
};

TEST_F(JournalIntentTest, TheLogLivesInsideGitOrBesideTheJournalWithoutIt) {
  EXPECT_EQ(Log(), Path("journal/.git/quintavel-intent"));
  EXPECT_EQ(JournalIntent::LogPathFor(Path("bare")), Path("bare/.quintavel-intent"));
}

// Changed, created and untouched files after a crash part-way through an operation.
TEST_F(JournalIntentTest, ALogLeftByACrashPutsEveryFileBackAsItWas) {
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/main.journal"));
    intent.Protect(Path("journal/includes/2025.journal"));
    Replace("journal/main.journal",
            "include includes/2024.journal\ninclude includes/2025.journal\n");
    Replace("journal/includes/2025.journal", "; new\n");
    ASSERT_TRUE(QFileInfo::exists(Log()));
    // Destroyed without Finish: the process died here.
  }

  const QStringList restored = JournalIntent::Recover(Folder());

  EXPECT_EQ(restored.size(), 2);
  EXPECT_EQ(ReadFile("journal/main.journal"), "include includes/2024.journal\n");
  EXPECT_FALSE(Exists("journal/includes/2025.journal"));
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "2024-01-01 A\n    x  $1\n    y\n");
  EXPECT_FALSE(QFileInfo::exists(Log()));
  EXPECT_TRUE(JournalIntent::Recover(Folder()).isEmpty());
}

TEST_F(JournalIntentTest, AFinishedOperationLeavesNothingToUndo) {
  JournalIntent intent(Folder());
  intent.Protect(Path("journal/main.journal"));
  Replace("journal/main.journal", "changed\n");
  intent.Finish();

  EXPECT_FALSE(QFileInfo::exists(Log()));
  EXPECT_TRUE(JournalIntent::Recover(Folder()).isEmpty());
  EXPECT_EQ(ReadFile("journal/main.journal"), "changed\n");
}

// A crash while the second entry was being written: that file was not touched yet, so only the
// first is put back.
TEST_F(JournalIntentTest, AnEntryCutShortIsIgnored) {
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/main.journal"));
    intent.Protect(Path("journal/includes/2024.journal"));
  }
  Replace("journal/main.journal", "changed\n");
  Replace("journal/includes/2024.journal", "also changed\n");
  QFile::resize(Log(), QFileInfo(Log()).size() - 5);

  const QStringList restored = JournalIntent::Recover(Folder());

  EXPECT_EQ(restored, QStringList{Path("journal/main.journal")});
  EXPECT_EQ(ReadFile("journal/main.journal"), "include includes/2024.journal\n");
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "also changed\n");
  EXPECT_FALSE(QFileInfo::exists(Log()));
}

// A damaged byte anywhere in an entry (here inside the file's name) makes it and what follows
// unusable, as a torn write does.
TEST_F(JournalIntentTest, AnEntryWithADamagedByteIsIgnored) {
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/main.journal"));
    intent.Protect(Path("journal/includes/2024.journal"));
  }
  Replace("journal/main.journal", "changed\n");
  Replace("journal/includes/2024.journal", "also changed\n");
  QByteArray log = ReadFile("journal/.git/quintavel-intent");
  const qsizetype at = log.lastIndexOf("includes/2024.journal");
  ASSERT_GT(at, 0);
  log[at] = 'X';
  WriteFile("journal/.git/quintavel-intent", log);

  EXPECT_EQ(JournalIntent::Recover(Folder()), QStringList{Path("journal/main.journal")});
  EXPECT_EQ(ReadFile("journal/main.journal"), "include includes/2024.journal\n");
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "also changed\n");
}

// A log that an earlier version left, whose entries end in a SHA-256, is still undone.
TEST_F(JournalIntentTest, ALogOfTheEarlierFormIsStillUndone) {
  QByteArray entry = "E";
  const auto number = [](quint64 value) {
    char bytes[8];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 8);
  };
  const QByteArray original = "include includes/2024.journal\n";
  entry += number(12) + "main.journal" + '1' + number(quint64(original.size())) + original;
  entry += QCryptographicHash::hash(entry, QCryptographicHash::Sha256);
  WriteFile("journal/.git/quintavel-intent", "quintavel-intent 1\n" + entry);
  Replace("journal/main.journal", "changed\n");

  EXPECT_EQ(JournalIntent::Recover(Folder()), QStringList{Path("journal/main.journal")});
  EXPECT_EQ(ReadFile("journal/main.journal"), original);
}

TEST_F(JournalIntentTest, ALogNamingAFileOutsideTheFolderRestoresNothingThere) {
  WriteFile("outside.txt", "mine");
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("outside.txt"));
  }
  Replace("outside.txt", "still mine");

  EXPECT_THROW(JournalIntent::Recover(Folder()), Exception);
  EXPECT_EQ(ReadFile("outside.txt"), "still mine");
}

TEST_F(JournalIntentTest, RollingBackRestoresAtOnce) {
  JournalIntent intent(Folder());
  intent.Protect(Path("journal/main.journal"));
  Replace("journal/main.journal", "half done\n");

  intent.RollBack();

  EXPECT_EQ(ReadFile("journal/main.journal"), "include includes/2024.journal\n");
  EXPECT_FALSE(QFileInfo::exists(Log()));
  EXPECT_TRUE(intent.IsEmpty());
}

// The original is kept under a second name, not copied: putting it back is a rename, which needs
// no free space (a failed operation on a full disk can always be undone).
TEST_F(JournalIntentTest, TheOriginalIsKeptAndPutBackByRenaming) {
  const QByteArray original = ReadFile("journal/includes/2024.journal");
  JournalIntent intent(Folder());
  intent.Protect(Path("journal/includes/2024.journal"));
  EXPECT_LT(QFileInfo(Log()).size(), 200) << "the log holds no copy of the file";
  Replace("journal/includes/2024.journal", "replaced\n");
  ASSERT_TRUE(QFileInfo::exists(JournalIntent::KeptFolderFor(Folder()) + QStringLiteral("/0")));

  intent.RollBack();

  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), original);
  EXPECT_FALSE(QFileInfo::exists(Log()));
  EXPECT_FALSE(QFileInfo::exists(JournalIntent::KeptFolderFor(Folder())));
}

// A file written over in place (an open stream) cannot be kept by a second name: its bytes are
// copied into the log.
TEST_F(JournalIntentTest, AFileWrittenInPlaceIsCopied) {
  const QByteArray original = ReadFile("journal/main.journal");
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/main.journal"), /*in_place=*/true);
    EXPECT_TRUE(ReadFile("journal/.git/quintavel-intent").contains(original));
  }
  WriteFile("journal/main.journal", "overwritten in place\n");

  JournalIntent::Recover(Folder());

  EXPECT_EQ(ReadFile("journal/main.journal"), original);
}

// A rollback that cannot finish leaves the log, and what it could not put back is put back on
// the next recovery; finishing the operation afterwards does not remove the log.
TEST_F(JournalIntentTest, ARollBackThatFailsLeavesTheLogForTheNextLoad) {
  const QByteArray main = ReadFile("journal/main.journal");
  const QByteArray year = ReadFile("journal/includes/2024.journal");
  JournalIntent intent(Folder());
  intent.Protect(Path("journal/main.journal"));
  intent.Protect(Path("journal/includes/2024.journal"));
  Replace("journal/main.journal", "changed\n");
  Replace("journal/includes/2024.journal", "changed too\n");

  // The first file put back (the last recorded) fails; the other is still put back.
  WriteFaults::Arm(WriteFaults::Kind::Fail, 1);
  EXPECT_THROW(intent.RollBack(), Exception);
  WriteFaults::Disarm();
  intent.Finish();

  EXPECT_EQ(ReadFile("journal/main.journal"), main);
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "changed too\n");
  ASSERT_TRUE(QFileInfo::exists(Log()));
  JournalIntent::Recover(Folder());
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), year);
  EXPECT_EQ(ReadFile("journal/main.journal"), main);
  EXPECT_FALSE(QFileInfo::exists(Log()));
}

// A kept original that no longer holds what was recorded is not put in place of the file.
// A kill after the original was kept and before the file was replaced leaves the kept name a
// second name of the file itself: nothing of it is to be put back, also when it was written to in
// place since.
TEST_F(JournalIntentTest, AKeptOriginalStillTheFileItselfLeavesTheFileAsItIs) {
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/includes/2024.journal"));
  }
  WriteFile("journal/includes/2024.journal", "in place\n");

  QStringList notes;
  EXPECT_EQ(JournalIntent::Recover(Folder(), &notes),
            QStringList({Path("journal/includes/2024.journal")}));
  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "in place\n");
  EXPECT_TRUE(notes.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Log()));
  EXPECT_FALSE(QFileInfo::exists(JournalIntent::KeptFolderFor(Folder())));
}

// Written in place under both names and then replaced: which version is right is the user's to
// say. The file stays, the kept version is set aside, and the note says where.
TEST_F(JournalIntentTest, AKeptOriginalThatChangedSinceIsSetAsideWithANote) {
  {
    JournalIntent intent(Folder());
    intent.Protect(Path("journal/includes/2024.journal"));
  }
  WriteFile("journal/includes/2024.journal", "in place\n");
  Replace("journal/includes/2024.journal", "saved by an editor\n");

  QStringList notes;
  JournalIntent::Recover(Folder(), &notes);

  EXPECT_EQ(ReadFile("journal/includes/2024.journal"), "saved by an editor\n");
  const QString aside = JournalIntent::AsideFolderFor(Folder()) + "/includes/2024.journal";
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "in place\n");
  ASSERT_EQ(notes.size(), 1);
  EXPECT_TRUE(notes[0].contains(Path("journal/includes/2024.journal")));
  EXPECT_TRUE(notes[0].contains(aside));
  EXPECT_FALSE(QFileInfo::exists(Log()));
}

}  // namespace
}  // namespace quintavel
