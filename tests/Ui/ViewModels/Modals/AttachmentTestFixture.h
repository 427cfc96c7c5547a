/*
 * Sets up a temporary journal folder with real repositories, attachment store and editor over it,
 * so that a test can act on a dialog and then check the files on disk. The constructor writes the
 * files, starts collecting commit messages and loads the journal; the destructor disposes the
 * journal repository before the rest is torn down. Opening and revealing files go to a recorder
 * instead of the desktop.
 */
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IOpensAttachments.h"
#include "Application/Contracts/IRevealsFiles.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Attachments/AttachmentEditor.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/NoCamera.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Modals/AttachmentViewModel.h"
#include "Ui/ViewModels/Modals/AttachmentViewModelFactory.h"

namespace quintavel::testing {

// Encodes a plain one-colour image, so that the result is a real PNG that image code can decode,
// in the size a test asks for.
inline QByteArray PngBytes(int width = 40, int height = 30) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Notes what it was asked to open or reveal.
class RecordingOpener final : public IOpensAttachments, public IRevealsFiles {
 public:
  AttachmentAction Action() const override { return AttachmentAction::Open; }
  QCoro::Task<> OpenAsync(Attachment attachment) override {
    // QCoro tasks start running when called, so the name is noted even before the caller awaits
    // the task.
    opened.append(attachment.FileName);
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
  }
  QCoro::Task<> RevealAsync(Attachment attachment) override {
    revealed.append(attachment.FileName);
    co_return;
  }
  QStringList opened;
  QStringList revealed;
};

// A journal folder with stored attachments, over the real repositories, attachment store and
// editor. The first record ("Shop") has three attachments; "Bakery" shares b.txt with it. Not a
// test itself, so that view tests can have it beside their own fixture.
class AttachmentFixture {
 protected:
  // The names after "file:" match the files that the constructor writes under journal/attachments,
  // so a new name here needs a file there too.
  static constexpr char kJournal[] =
      "2024-01-05 * Shop  ; file:a.png, file:b.txt, file:c.bin\n"
      "    Expenses:Food                                   $5.00\n"
      "    Assets:Cash                                    $-5.00\n"
      "\n"
      "2024-01-06 * Bakery  ; file:b.txt\n"
      "    Expenses:Food                                   $3.00\n"
      "    Assets:Cash                                    $-3.00\n"
      "\n";

  AttachmentFixture() {
    WriteFile("journal/main.journal", kJournal);
    WriteFile("journal/attachments/a.png", PngBytes());
    WriteFile("journal/attachments/b.txt", "bread and butter\n");
    // The length is given because the data holds a zero byte; without it the array would end after
    // the first byte.
    WriteFile("journal/attachments/c.bin", QByteArray("\x01\x00\x02", 3));
    // Subscribed before the load, so a change event published during loading would land in
    // commits_ too.
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path("journal/main.journal")));
    // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor. The streamed message is evaluated only on failure, so Error() is not called on
    // a good result.
    EXPECT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  // Runs while all members still exist, so the journal is disposed before its bus, file system and
  // folder go away.
  virtual ~AttachmentFixture() { journal_->Dispose(); }

  QString Path(const QString& relative) const { return folder_.filePath(relative); }
  // Creates missing parent folders and replaces an existing file. The bytes are flushed when the
  // QFile goes out of scope, so they can be read back after the return.
  void WriteFile(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    QFile file(Path(relative));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
    file.write(bytes);
  }
  // Gives an empty array for a missing file as well as for an empty one; use Exists to tell them
  // apart.
  QByteArray ReadFile(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

  // Asks the repository anew each time, so call it again after an edit to get the current record.
  Record Stored(int index) const { return journal_->Records()->at(index); }
  // Reads from disk, so it shows what was really written and not what the repository holds in
  // memory.
  QString JournalText() const { return QString::fromUtf8(ReadFile("journal/main.journal")); }

  AttachmentViewModelFactory Services() const {
    // The one recorder is passed twice because it serves as both the opener and the revealer.
    return AttachmentViewModelFactory{records_, attachments_, opener_, opener_, bus_, editor_};
  }
  std::unique_ptr<AttachmentViewModel> Open(const Record& record) const {
    return std::make_unique<AttachmentViewModel>(record, records_, attachments_, opener_, opener_,
                                                 bus_, editor_);
  }

  static QStringList Labels(const AttachmentViewModel& dialog) {
    QStringList labels;
    for (const QObject* item : dialog.Items().Items()) {
      // The cast is unchecked and relies on the dialog's list holding nothing but AttachmentItem
      // objects.
      labels << static_cast<const AttachmentItem*>(item)->Label();
    }
    return labels;
  }
  static QStringList Names(const AttachmentViewModel& dialog) {
    QStringList names;
    for (const QObject* item : dialog.Items().Items()) {
      names << static_cast<const AttachmentItem*>(item)->FileName();
    }
    return names;
  }
  // The stored counterpart of the overload above, for comparing a record with what the dialog
  // shows.
  static QStringList Names(const Record& record) {
    QStringList names;
    for (const Attachment& attachment : *record.Attachments()) names << attachment.FileName;
    return names;
  }
  // Waits for both the preview and the save to finish. A failed ASSERT leaves only this function,
  // so the calling test is marked as failed but carries on.
  static void Settle(AttachmentViewModel& dialog) {
    ASSERT_TRUE(WaitUntil([&] { return !dialog.IsPreviewLoading() && !dialog.IsSaving(); }));
  }

  // Members are built from top to bottom and the initializers below use the ones above, so the
  // order must be kept. Destruction runs in reverse, which leaves the folder on disk until last.
  QTemporaryDir folder_;
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  // Shared by the journal, the records and the attachment service, so it sees the file work of all
  // three.
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<RecordRepo> records_ = std::make_shared<RecordRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus_);
  std::shared_ptr<AttachmentService> attachments_ = std::make_shared<AttachmentService>(
      files_, journal_, std::make_shared<SkiaImageResizer>(2048, 82));
  std::shared_ptr<DesktopDialogService> dialogs_ = std::make_shared<DesktopDialogService>();
  std::shared_ptr<AttachmentEditor> editor_ = std::make_shared<AttachmentEditor>(
      attachments_, records_, dialogs_, std::make_shared<NoCamera>());
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  QStringList commits_;
  // Declared last and so destroyed first, before the commits_ list that its handler appends to.
  Subscriber commits_subscription_;
};

}  // namespace quintavel::testing
