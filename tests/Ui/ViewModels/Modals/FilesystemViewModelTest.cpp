/*
 * Runs the file and folder picker's view model against a real directory tree in a temporary
 * folder. The fixture's constructor writes the tree, Open builds a picker and waits for its first
 * listing, and Answer reads the result once the picker has completed. The request decides the
 * mode: FilesystemPickFile lists folders and matching files and answers a file,
 * FilesystemPickFolder lists folders and answers the folder shown. Navigation replaces the path
 * and the entries, so tests look up indexes again after each move.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Modals/FilesystemViewModel.h"

namespace quintavel {
namespace {

using ::quintavel::testing::WaitFor;
using ::testing::ElementsAre;

// Extensions are given without a dot; an entry written as ".journal" matches nothing.
const QStringList kJournalTypes = {"journal", "hledger", "ledger", "prices"};

class FilesystemViewModelTest : public testing::TempDirTest {
 protected:
  // The .keep files are there so that the four folders exist. The top level holds those four
  // folders and six files, with mixed case, leading dots, a name without extension and a double
  // extension, and the sorting and filter tests count on exactly these names. Adding an entry here
  // changes their expected lists.
  FilesystemViewModelTest() {
    WriteFile("tree/gamma/.keep", "");
    WriteFile("tree/Beta/.keep", "");
    WriteFile("tree/alpha/.keep", "");
    WriteFile("tree/.config/.keep", "");
    WriteFile("tree/Budget.JOURNAL", "");
    WriteFile("tree/.hidden.journal", "");
    WriteFile("tree/journal", "");
    WriteFile("tree/notes.txt", "");
    WriteFile("tree/x.journal.bak", "");
    WriteFile("tree/a.prices", "");
  }

  // Passing no file system uses the real one held by the fixture. The listing is awaited before
  // the picker is returned, so Entries can be read straight away.
  std::unique_ptr<FilesystemViewModel> Open(FilesystemPickRequest request, const QString& start,
                                            std::shared_ptr<IFileSystem> files = nullptr) {
    if (!files) files = files_;
    auto picker = std::make_unique<FilesystemViewModel>(files, std::move(request), start,
                                                        QStringLiteral("Choose a journal"));
    WaitFor(picker->InitializeAsync());
    return picker;
  }

  static QStringList Names(const FilesystemViewModel& picker) {
    QStringList names;
    for (const FilesystemEntry& entry : picker.Entries()) names << entry.Name;
    return names;
  }

  // Gives nullopt both for a picker that is still open and for one that was cancelled; a test that
  // must tell them apart checks IsCompleted itself. The early return also keeps WaitFor from
  // waiting on an answer that nobody has given yet.
  static std::optional<FilesystemPick> Answer(FilesystemViewModel& picker) {
    if (!picker.IsCompleted()) return std::nullopt;
    const Option<FilesystemPick> pick = WaitFor(picker.Completion().Task());
    return pick.HasValue() ? std::optional<FilesystemPick>(pick.Value()) : std::nullopt;
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
};

// The search climbs one level at a time: tree/missing/deeper and tree/missing do not exist, tree
// does. An empty path ends at the root.
TEST_F(FilesystemViewModelTest, AMissingStartFolderOpensAtItsNearestExistingParent) {
  auto picker = Open(FilesystemPickFolder{}, Path("tree/missing/deeper"));
  EXPECT_EQ(picker->CurrentPath(), Path("tree"));
  EXPECT_EQ(picker->BreadcrumbSegments().back(),
            (BreadcrumbSegment{QStringLiteral("tree"), Path("tree"), true}));
  EXPECT_FALSE(picker->BreadcrumbSegments().front().IsLast);

  EXPECT_EQ(WaitFor(picker->ResolveExistingAsync(QString())), "/");
  EXPECT_EQ(WaitFor(picker->ResolveExistingAsync(QStringLiteral("nowhere"))), "nowhere")
      << "a relative name without a parent stays as it is";
}

TEST_F(FilesystemViewModelTest, BreadcrumbHasOneSegmentPerComponent) {
  // These pickers are never initialized, so nothing is listed and /Users/ana/Documents need not
  // exist: the segments come from the path text alone. The root has no component and therefore no
  // segment.
  FilesystemViewModel picker(files_, FilesystemPickFolder{}, QStringLiteral("/Users/ana/Documents"),
                             QString());
  EXPECT_THAT(picker.BreadcrumbSegments(),
              ElementsAre(BreadcrumbSegment{"Users", "/Users", false},
                          BreadcrumbSegment{"ana", "/Users/ana", false},
                          BreadcrumbSegment{"Documents", "/Users/ana/Documents", true}));
  FilesystemViewModel root(files_, FilesystemPickFolder{}, QStringLiteral("/"), QString());
  EXPECT_TRUE(root.BreadcrumbSegments().empty());
}

TEST_F(FilesystemViewModelTest, FoldersComeFirstAndEachGroupIsSortedIgnoringCase) {
  auto picker = Open(FilesystemPickFile{kJournalTypes}, Path("tree"));
  // Ignoring case puts Beta between alpha and gamma, and a.prices before Budget.JOURNAL; by plain
  // character codes the capital B would come first in both groups. The file named journal,
  // notes.txt and x.journal.bak are filtered out.
  EXPECT_THAT(Names(*picker), ElementsAre(".config", "alpha", "Beta", "gamma", ".hidden.journal",
                                          "a.prices", "Budget.JOURNAL"));
  EXPECT_TRUE(picker->Entries().front().IsFolder);
  EXPECT_TRUE(picker->Entries().back().IsFile());
  EXPECT_EQ(picker->Entries().back().FullPath, Path("tree/Budget.JOURNAL"));

  auto every_file = Open(FilesystemPickFile{}, Path("tree"));
  // Without extensions the filter admits any file, which gives the four folders and six files that
  // the constructor wrote.
  EXPECT_EQ(every_file->Entries().size(), 4u + 6u);

  auto folders = Open(FilesystemPickFolder{}, Path("tree"));
  EXPECT_THAT(Names(*folders), ElementsAre(".config", "alpha", "Beta", "gamma"));
}

TEST_F(FilesystemViewModelTest, TheExtensionFilterComparesTheLastExtensionIgnoringCase) {
  struct Case {
    const char* path;
    QStringList extensions;
    bool admitted;
  };
  // Only the part after the last dot of the file name counts: x.journal.bak has the extension bak,
  // and the dot in the folder j.journal gives plain no extension at all. An empty list admits
  // anything, while a list holding an empty string admits names without an extension.
  const Case cases[] = {
      {"/j/Budget.JOURNAL", kJournalTypes, true},
      {"/j/.hidden.journal", kJournalTypes, true},
      {"/j/2024.ledger", kJournalTypes, true},
      {"/j/journal", kJournalTypes, false},
      {"/j/notes.txt", kJournalTypes, false},
      {"/j/x.journal.bak", kJournalTypes, false},
      {"/j.journal/plain", kJournalTypes, false},
      {"/j/anything.bin", {}, true},
      {"/j/journal", {""}, true},
      {"/j/a.journal", {".journal"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilesystemViewModel::MatchesExtensions(QString::fromLatin1(c.path), c.extensions),
              c.admitted)
        << c.path << " with " << c.extensions.join(',').toStdString();
  }
}

TEST_F(FilesystemViewModelTest, InFileModeOkWaitsForAFileAndAnswersIt) {
  auto picker = Open(FilesystemPickFile{kJournalTypes}, Path("tree"));
  Command* ok = picker->ConfirmCommand();
  QSignalSpy can_execute(ok, &Command::canExecuteChanged);
  EXPECT_FALSE(ok->CanExecute());

  // The last entry is Budget.JOURNAL, as files come after folders. Activating it selects it and
  // enables OK.
  WaitFor(picker->EntryActivatedAsync(picker->Entries().back()));
  EXPECT_TRUE(ok->CanExecute());
  EXPECT_GE(can_execute.size(), 1);

  // Entering a folder clears the selection.
  WaitFor(picker->NavigateIntoAsync(QStringLiteral("alpha")));
  EXPECT_EQ(picker->CurrentPath(), Path("tree/alpha"));
  EXPECT_FALSE(picker->SelectedEntry());
  EXPECT_FALSE(ok->CanExecute());
  // Running the command while it is disabled must have no effect; the picker may not complete
  // without a file.
  ok->Execute();
  EXPECT_FALSE(picker->IsCompleted());

  WaitFor(picker->NavigateUpAsync());
  // The index is worked out after the return to tree, since the listing of alpha replaced the
  // earlier entries.
  picker->SetSelectedIndex(static_cast<int>(picker->Entries().size()) - 1);
  ok->Execute();
  // The first answer is final, so a cancel that arrives after OK must not overwrite it.
  picker->Cancel();
  EXPECT_EQ(Answer(*picker), FilesystemPick(SelectedFile{Path("tree/Budget.JOURNAL")}))
      << "OK then Escape keeps the OK answer";
}

TEST_F(FilesystemViewModelTest, InFolderModeOkAnswersTheFolderShownWhateverIsHighlighted) {
  auto picker = Open(FilesystemPickFolder{}, Path("tree"));
  EXPECT_TRUE(picker->ConfirmCommand()->CanExecute());
  // Index 1 is alpha, after .config. The highlight does not change the answer, which stays tree;
  // to pick alpha the user has to enter it.
  picker->SetSelectedIndex(1);
  ASSERT_TRUE(picker->SelectedEntry());
  EXPECT_EQ(picker->SelectedEntry()->Name, "alpha");
  picker->ConfirmCommand()->Execute();
  EXPECT_EQ(Answer(*picker), FilesystemPick(SelectedFolder{Path("tree")}));
}

TEST_F(FilesystemViewModelTest, CancelAnswersNothing) {
  auto picker = Open(FilesystemPickFile{}, Path("tree"));
  picker->CancelCommand()->Execute();
  // Answer would return nullopt for an unfinished picker too, so completion is asserted separately
  // before the empty option is read.
  ASSERT_TRUE(picker->IsCompleted());
  EXPECT_FALSE(WaitFor(picker->Completion().Task()).HasValue());
}

TEST_F(FilesystemViewModelTest, UpAtTheRootDoesNothing) {
  auto picker = Open(FilesystemPickFolder{}, QStringLiteral("/"));
  const QStringList before = Names(*picker);
  WaitFor(picker->NavigateUpAsync());
  EXPECT_EQ(picker->CurrentPath(), "/");
  EXPECT_EQ(Names(*picker), before);
  EXPECT_EQ(FilesystemViewModel::ParentOf(QStringLiteral("/a")), "/");
  // A trailing slash does not count as a level of its own: the parent of /a/b/ is /a and not /a/b.
  EXPECT_EQ(FilesystemViewModel::ParentOf(QStringLiteral("/a/b/")), "/a");
}

TEST_F(FilesystemViewModelTest, AFolderThatCannotBeListedShowsAnEmptyListAndUpStillWorks) {
  WriteFile("tree/alpha/file.journal", "");
  auto picker = Open(FilesystemPickFile{}, Path("tree/alpha"));
  ASSERT_EQ(picker->Entries().size(), 2u);
  // The folder vanishes behind the picker's back after two entries were listed. The refresh must
  // drop the old entries, and the current path must survive so that going up still finds tree.
  QDir(Path("tree/alpha")).removeRecursively();
  WaitFor(picker->RefreshEntriesAsync());
  EXPECT_TRUE(picker->Entries().empty());
  WaitFor(picker->NavigateUpAsync());
  EXPECT_EQ(picker->CurrentPath(), Path("tree"));
}

TEST_F(FilesystemViewModelTest, NewFolderRow) {
  auto picker = Open(FilesystemPickFolder{}, Path("tree"));
  picker->BeginCreateFolder();
  EXPECT_TRUE(picker->IsCreatingFolder());

  // A blank name does nothing and the row stays open.
  picker->SetNewFolderName(QStringLiteral("   "));
  WaitFor(picker->CreateFolderAsync());
  EXPECT_TRUE(picker->IsCreatingFolder());

  // X closes the row and keeps the text; New Folder empties it again.
  picker->SetNewFolderName(QStringLiteral("draft"));
  picker->CancelCreateFolder();
  EXPECT_FALSE(picker->IsCreatingFolder());
  EXPECT_EQ(picker->NewFolderName(), "draft");
  picker->BeginCreateFolder();
  EXPECT_EQ(picker->NewFolderName(), "");

  // A created folder is listed, neither entered nor selected; "/" in the name nests folders.
  picker->SetNewFolderName(QStringLiteral("  2025/March "));
  // The spaces around the name are trimmed and the slash creates two levels, 2025 and March inside
  // it. Only 2025 appears in the list, because the picker still shows tree; it sorts after .config
  // and before the letters.
  WaitFor(picker->CreateFolderAsync());
  EXPECT_FALSE(picker->IsCreatingFolder());
  EXPECT_EQ(picker->NewFolderName(), "");
  EXPECT_EQ(picker->CurrentPath(), Path("tree"));
  EXPECT_FALSE(picker->SelectedEntry());
  EXPECT_TRUE(QDir(Path("tree/2025/March")).exists());
  EXPECT_THAT(Names(*picker), ElementsAre(".config", "2025", "alpha", "Beta", "gamma"));
}

TEST_F(FilesystemViewModelTest, AFolderThatCannotBeCreatedIsReportedAndTheRowKeepsTheName) {
  // A file stands where the new folder's parent would be.
  WriteFile("tree/Taxes", "");
  auto picker = Open(FilesystemPickFolder{}, Path("tree"));
  picker->BeginCreateFolder();
  picker->SetNewFolderName(QStringLiteral("Taxes/2025"));
  // The path needs Taxes to be a folder, but it is a file, so the creation fails. The row stays
  // open with the typed name, which lets the user correct it instead of typing it again.
  WaitFor(picker->CreateFolderAsync());
  EXPECT_TRUE(picker->ErrorMessage().startsWith("Could not create the folder \"Taxes/2025\": "))
      << picker->ErrorMessage().toStdString();
  EXPECT_GT(picker->ErrorMessage().size(), 40);
  EXPECT_TRUE(picker->IsCreatingFolder());
  EXPECT_EQ(picker->NewFolderName(), "Taxes/2025");

  picker->CancelCreateFolder();
  picker->BeginCreateFolder();
  EXPECT_EQ(picker->ErrorMessage(), "") << "a new attempt starts without the old message";
}

}  // namespace
}  // namespace quintavel
