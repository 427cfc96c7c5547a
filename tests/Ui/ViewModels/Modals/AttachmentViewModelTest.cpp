/*
 * Drives the attachment dialog's view model through its commands and setters, then compares what
 * the dialog shows with what reached the journal file, the attachments folder and the commit
 * messages. A test opens the dialog on a stored record, acts on it and usually calls Settle before
 * it looks at previews or at the disk. Checks made before Settle concern what the dialog shows at
 * once, those after it what was really written. The fixture's record 0 holds a.png, b.txt and
 * c.bin, and record 1 holds b.txt, so b.txt is the one file with two users.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "Ui/ViewModels/Modals/AttachmentTestFixture.h"

namespace quintavel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Inside quintavel, the plain testing:: names the project's own helpers, while ::testing:: with
// the leading colons names GoogleTest. Dropping the colons would look for Test in the wrong
// namespace.
class AttachmentViewModelTest : public ::testing::Test, public testing::AttachmentFixture {};

TEST_F(AttachmentViewModelTest, ARecordWithoutAttachmentsShowsNothingSelected) {
  auto dialog = Open(Stored(0).WithAttachments(std::vector<Attachment>{}));
  EXPECT_EQ(dialog->Items().Count(), 0);
  EXPECT_EQ(dialog->Selected(), nullptr);
  EXPECT_EQ(dialog->PreviewKind(), "Empty");
  EXPECT_FALSE(dialog->CanSnap());
  EXPECT_TRUE(dialog->CanReveal());
  EXPECT_EQ(dialog->OpenLabel(), "Open");
  EXPECT_EQ(dialog->OpenIcon(), "OpenInNew");
}

TEST_F(AttachmentViewModelTest, EntriesAreLabelledByPositionAndTheFirstIsPreviewed) {
  auto dialog = Open(Stored(0));
  EXPECT_THAT(Labels(*dialog), ElementsAre("Attachment 1", "Attachment 2", "Attachment 3"));
  ASSERT_NE(dialog->Selected(), nullptr);
  EXPECT_EQ(dialog->Selected()->FileName(), "a.png");
  // The selection is there as soon as the dialog opens, but the preview is checked only after this
  // wait, because the file is read in the background.
  Settle(*dialog);
  EXPECT_EQ(dialog->PreviewKind(), "Image");
  EXPECT_EQ(dialog->PreviewImage().size(), QSize(40, 30));
}

TEST_F(AttachmentViewModelTest, PreviewsFollowTheKindOfTheFile) {
  WriteFile("journal/attachments/NOTE.TXT", "Capital letters\n");
  WriteFile("journal/attachments/bom.md", "\xEF\xBB\xBFwith a mark");
  WriteFile("journal/attachments/data.xyz", "plain words, ünïcode");
  WriteFile("journal/attachments/empty.xyz", "");
  // The explicit length of 5 keeps the zero byte and the "cd" after it. Without it QByteArray
  // would stop at the first zero and store just "ab", which is ordinary text.
  WriteFile("journal/attachments/zero.xyz", QByteArray("ab\0cd", 5));
  // 0xC3 announces a two-byte UTF-8 character, but 0x28 is a plain "(" and cannot complete it, so
  // these bytes are not valid UTF-8.
  WriteFile("journal/attachments/bad.xyz", "ok \xC3\x28 bad");
  WriteFile("journal/attachments/empty.txt", "");
  WriteFile("journal/attachments/broken.png", "not a picture");
  WriteFile("journal/attachments/broken.txt", "caf\xE9");
  struct Case {
    const char* name;
    const char* kind;
    const char* text;
  };
  // A text extension gives a text preview whatever the bytes are: an empty .txt stays Text, and
  // the stray 0xE9 in broken.txt turns into U+FFFD. An unknown extension such as .xyz has to earn
  // it by content, so an empty file, a zero byte or invalid UTF-8 gives Generic. A .png that does
  // not decode falls back to Generic too, as does missing.pdf, which is not written above.
  const Case cases[] = {
      {"NOTE.TXT", "Text", "Capital letters\n"},
      {"bom.md", "Text", "with a mark"},
      {"data.xyz", "Text", "plain words, ünïcode"},
      {"empty.xyz", "Generic", ""},
      {"zero.xyz", "Generic", ""},
      {"bad.xyz", "Generic", ""},
      {"empty.txt", "Text", ""},
      {"broken.png", "Generic", ""},
      {"broken.txt", "Text", "caf\uFFFD"},
      {"missing.pdf", "Generic", ""},
      {"c.bin", "Generic", ""},
  };
  std::vector<Attachment> all;
  for (const Case& c : cases) all.push_back(Attachment{QString::fromUtf8(c.name)});
  auto dialog = Open(Stored(0).WithAttachments(all));
  // Entry i of the dialog is row i of the table, because the attachments were added in table
  // order. Each preview is settled before the next selection, so a text left over from the row
  // before would fail the comparison.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    dialog->SetSelectedIndex(i);
    Settle(*dialog);
    EXPECT_EQ(dialog->PreviewKind(), cases[i].kind) << cases[i].name;
    EXPECT_EQ(dialog->PreviewText(), QString::fromUtf8(cases[i].text)) << cases[i].name;
  }
}

TEST_F(AttachmentViewModelTest, OpenAndRevealHandTheSelectedAttachmentOn) {
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(1);
  testing::WaitFor(dialog->OpenAsync());
  testing::WaitFor(dialog->RevealAsync());
  EXPECT_THAT(opener_->opened, ElementsAre("b.txt"));
  EXPECT_THAT(opener_->revealed, ElementsAre("b.txt"));
  Settle(*dialog);
}

// The first click arms the removal and leaves the list alone; a second click on the same selection
// would carry it out. Moving the selection in between drops the armed state, so the click meant
// for one file cannot delete another.
TEST_F(AttachmentViewModelTest, RemovalTakesTwoClicksAndAnotherSelectionDisarms) {
  auto dialog = Open(Stored(0));
  QSignalSpy armed(dialog.get(), &AttachmentViewModel::isRemoveArmedChanged);
  dialog->RemoveCommand()->Execute();
  EXPECT_TRUE(dialog->IsRemoveArmed());
  EXPECT_EQ(dialog->Items().Count(), 3);

  dialog->SetSelectedIndex(2);
  EXPECT_FALSE(dialog->IsRemoveArmed());
  dialog->RemoveCommand()->Execute();
  EXPECT_TRUE(dialog->IsRemoveArmed()) << "after a disarm the next click arms again";
  // The three changes are armed by the first click, disarmed by the new selection and armed again
  // by the last click.
  EXPECT_EQ(armed.size(), 3);
  Settle(*dialog);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AttachmentViewModelTest,
       RemovingAnUnsharedFileRewritesTheRecordDeletesTheFileAndCommitsOnce) {
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(2);
  dialog->RemoveCommand()->Execute();
  dialog->RemoveCommand()->Execute();
  // No Settle comes before these checks: the second click takes the entry out of the list without
  // waiting for the write. The selection then goes to the first entry, here a.png, and not to the
  // neighbour b.txt.
  EXPECT_THAT(Names(*dialog), ElementsAre("a.png", "b.txt")) << "the list follows at once";
  EXPECT_EQ(dialog->Selected()->FileName(), "a.png");
  EXPECT_FALSE(dialog->IsRemoveArmed());
  Settle(*dialog);

  EXPECT_TRUE(JournalText().startsWith("2024-01-05 * Shop  ; file:a.png, file:b.txt\n"));
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "b.txt"));
  EXPECT_FALSE(Exists("journal/attachments/c.bin"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
  EXPECT_EQ(dialog->ErrorMessage(), "");
}

// Record 1 names b.txt as well, so removing it from record 0 rewrites that record but must leave
// the file on disk. Deleting it would break the other record's attachment.
TEST_F(AttachmentViewModelTest, AFileAnotherRecordUsesIsKept) {
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(1);
  dialog->RemoveCommand()->Execute();
  dialog->RemoveCommand()->Execute();
  Settle(*dialog);
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "c.bin"));
  EXPECT_TRUE(Exists("journal/attachments/b.txt"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
}

// Six clicks follow each other without a wait, so later removals are asked for before the earlier
// ones are known to be written. Each write has to build on the result of the one before; if each
// started from the record as it was opened, the last one written would bring back the names
// removed earlier.
TEST_F(AttachmentViewModelTest, RemovalsInARowAreWrittenOneAfterAnother) {
  auto dialog = Open(Stored(0));
  for (int i = 0; i < 3; ++i) {
    dialog->RemoveCommand()->Execute();
    dialog->RemoveCommand()->Execute();
  }
  EXPECT_EQ(dialog->Items().Count(), 0);
  EXPECT_EQ(dialog->PreviewKind(), "Empty");
  Settle(*dialog);
  EXPECT_THAT(Names(Stored(0)), IsEmpty());
  // With the last attachment gone the whole comment disappears from the line, including the
  // semicolon and the two spaces before it.
  EXPECT_TRUE(JournalText().startsWith("2024-01-05 * Shop\n"));
  EXPECT_FALSE(Exists("journal/attachments/a.png"));
  EXPECT_TRUE(Exists("journal/attachments/b.txt"));
  EXPECT_EQ(commits_.size(), 3);
  // The same check as before the wait, repeated because a reload that follows one of the writes
  // must not put an entry back.
  EXPECT_EQ(dialog->Items().Count(), 0);
}

// The selected entry is the last c.bin, yet the names left are a.png and c.bin in that order, so
// it is the first c.bin that goes. The file stays because the record still names it once.
TEST_F(AttachmentViewModelTest, TwoAttachmentsOfOneNameLoseTheFirstAndKeepTheFile) {
  WriteFile("journal/main.journal",
            "2024-01-05 * Shop  ; file:c.bin, file:a.png, file:c.bin\n"
            "    Expenses:Food                                   $5.00\n"
            "    Assets:Cash                                    $-5.00\n");
  // The journal has just been replaced on disk, so it must be loaded again before Stored(0) can
  // return the record with the doubled name.
  ASSERT_TRUE(testing::WaitFor(journal_->LoadAsync(Path("journal/main.journal"))).IsOk());
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(2);
  dialog->RemoveCommand()->Execute();
  dialog->RemoveCommand()->Execute();
  EXPECT_THAT(Names(*dialog), ElementsAre("a.png", "c.bin"));
  Settle(*dialog);
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "c.bin"));
  EXPECT_TRUE(Exists("journal/attachments/c.bin"));
}

TEST_F(AttachmentViewModelTest, AFailedRemovalIsShownAndTheListGoesBackToTheJournal) {
  files_->FailWritesTo(Path("journal/main.journal"));
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(2);
  dialog->RemoveCommand()->Execute();
  dialog->RemoveCommand()->Execute();
  Settle(*dialog);

  EXPECT_TRUE(dialog->ErrorMessage().startsWith("The attachment could not be removed: "))
      << dialog->ErrorMessage().toStdString();
  EXPECT_THAT(Names(*dialog), ElementsAre("a.png", "b.txt", "c.bin"));
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "b.txt", "c.bin"));
  EXPECT_TRUE(Exists("journal/attachments/c.bin"));
  EXPECT_THAT(commits_, IsEmpty());

  dialog->DismissErrorCommand()->Execute();
  EXPECT_EQ(dialog->ErrorMessage(), "");
}

TEST_F(AttachmentViewModelTest, DroppedFilesAreAttachedInOrderAndTheLastIsSelected) {
  WriteFile("inbox/one.txt", "one");
  WriteFile("inbox/two.md", "two");
  WriteFile("inbox/three.csv", "3,3");
  WriteFile("inbox/folder/inside.txt", "no");
  auto dialog = Open(Stored(1));
  testing::WaitFor(
      dialog->AttachStorageFilesAsync({Path("inbox/one.txt"), Path("inbox/folder"),
                                       Path("inbox/two.md"), Path("inbox/three.csv")}));
  Settle(*dialog);

  const QStringList names = Names(*dialog);
  // An assertion and not an expectation, because the lines below index up to names[3].
  ASSERT_EQ(names.size(), 4);
  EXPECT_EQ(names[0], "b.txt");
  // The stored names are not known in advance, so only the extensions are compared; they also
  // prove the order of the drop. The folder between the files adds nothing, and the three files
  // share one commit.
  EXPECT_TRUE(names[1].endsWith(".txt"));
  EXPECT_TRUE(names[2].endsWith(".md"));
  EXPECT_TRUE(names[3].endsWith(".csv"));
  EXPECT_EQ(Names(Stored(1)), names);
  EXPECT_EQ(dialog->SelectedIndex(), 3);
  EXPECT_EQ(dialog->PreviewText(), "3,3");
  EXPECT_THAT(commits_, ElementsAre("Update record: Bakery"));
}

TEST_F(AttachmentViewModelTest, AFolderOnlyDropOrAKnownFileChangesNothing) {
  WriteFile("inbox/folder/inside.txt", "no");
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(1);
  dialog->attachDropped({QUrl::fromLocalFile(Path("inbox/folder")),
                         QUrl(QStringLiteral("https://example.invalid/x.txt"))});
  // attachDropped is not awaited, so the wait is what gives a wrongly accepted drop the time to
  // show up as a commit.
  Settle(*dialog);
  EXPECT_THAT(commits_, IsEmpty());

  // A file whose stored copy the record has already: the record stays as it is.
  WriteFile("inbox/one.txt", "one");
  testing::WaitFor(dialog->AttachStorageFilesAsync({Path("inbox/one.txt")}));
  Settle(*dialog);
  const QStringList before = Names(*dialog);
  ASSERT_EQ(before.size(), 4);
  // Attaching something new selects the last entry, which would be index 3 here. Moving to index 1
  // first makes it visible that the second, identical attach leaves the selection alone.
  dialog->SetSelectedIndex(1);
  testing::WaitFor(dialog->AttachStorageFilesAsync({Path("inbox/one.txt")}));
  Settle(*dialog);
  EXPECT_EQ(Names(*dialog), before);
  EXPECT_EQ(dialog->SelectedIndex(), 1) << "an unchanged record keeps the selection";
}

TEST_F(AttachmentViewModelTest, APickedFileIsAttachedAndAFailedSaveIsShown) {
  WriteFile("inbox/receipt.pdf", "%PDF-1.4\n");
  dialogs_->SetFilePicker(
      [this](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        co_return PickedLocation{Path("inbox/receipt.pdf"), std::nullopt, "receipt.pdf"};
      });
  auto dialog = Open(Stored(1));
  testing::WaitFor(dialog->AttachAsync());
  Settle(*dialog);
  ASSERT_EQ(dialog->Items().Count(), 2);
  EXPECT_TRUE(Names(*dialog)[1].endsWith(".pdf"));
  EXPECT_EQ(dialog->SelectedIndex(), 1);

  // Writes start failing only now, after the first attach has been stored, so the dialog must end
  // with the two entries that the journal still holds.
  files_->FailWritesTo(Path("journal/main.journal"));
  WriteFile("inbox/other.pdf", "%PDF-1.5\n");
  dialogs_->SetFilePicker(
      [this](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        co_return PickedLocation{Path("inbox/other.pdf"), std::nullopt, "other.pdf"};
      });
  testing::WaitFor(dialog->AttachAsync());
  Settle(*dialog);
  EXPECT_TRUE(dialog->ErrorMessage().startsWith("The file could not be attached: "))
      << dialog->ErrorMessage().toStdString();
  EXPECT_EQ(dialog->Items().Count(), 2) << "the list keeps what the journal holds";
  EXPECT_EQ(Names(Stored(1)), Names(*dialog));
}

TEST_F(AttachmentViewModelTest, ClosingWaitsForTheWritesItStarted) {
  auto dialog = Open(Stored(0));
  dialog->SetSelectedIndex(2);
  dialog->RemoveCommand()->Execute();
  dialog->RemoveCommand()->Execute();
  // The dialog is closed while the removal may still be under way. There is no Settle on purpose:
  // completion itself has to wait for the write, or the checks below could read the old record.
  dialog->Cancel();
  ASSERT_TRUE(testing::WaitUntil([&] { return dialog->IsCompleted(); }));
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "b.txt"))
      << "whoever reloads after the dialog reads the removal";
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
}

TEST_F(AttachmentViewModelTest, CloseAnswersUnit) {
  auto dialog = Open(Stored(0));
  dialog->CloseCommand()->Execute();
  EXPECT_TRUE(dialog->IsCompleted());
  Settle(*dialog);
}

}  // namespace
}  // namespace quintavel
