#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Attachments/AttachmentEditor.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/NoCamera.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace attachment_editor_test {

using ::quintavel::testing::WaitFor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n%%EOF\n";
const QByteArray kNote = "Paid in cash, see the bank slip.\n";

QString Sha6(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(6));
}

QByteArray Png() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

std::shared_ptr<QIODevice> Stream(const QByteArray& bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

// A camera that hands out one prepared photo file.
class FixedCamera final : public ICamera {
 public:
  explicit FixedCamera(QString path) : path_(std::move(path)) {}
  bool IsAvailable() const override { return true; }
  QCoro::Task<Result<std::optional<QString>>> TakePhotoAsync(CancellationToken) override {
    co_return std::optional<QString>(path_);
  }

 private:
  QString path_;
};

constexpr char kJournal[] =
    "2024-01-05 * Shop  ; file:old.pdf\n"
    "    Expenses:Food                                   $5.00\n"
    "    Assets:Cash                                    $-5.00\n"
    "\n"
    "2024-01-06 * Bakery\n"
    "    Expenses:Food                                   $3.00\n"
    "    Assets:Cash                                    $-3.00\n"
    "\n";

class AttachmentEditorTest : public testing::TempDirTest {
 protected:
  AttachmentEditorTest() {
    WriteFile("journal/main.journal", kJournal);
    WriteFile("inbox/receipt.pdf", kPdf);
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
  }

  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path("journal/main.journal")));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  Record Shop() const { return journal_->Records()->at(0); }
  QString JournalText() const { return QString::fromUtf8(ReadFile("journal/main.journal")); }

  void PickAnswers(std::optional<QString> path) {
    dialogs_->SetFilePicker(
        [this, path](QString title,
                     QStringList extensions) -> QCoro::Task<std::optional<PickedLocation>> {
          picker_calls_.append(title + u'|' + extensions.join(u','));
          if (!path) co_return std::nullopt;
          co_return PickedLocation{*path, std::nullopt, QFileInfo(*path).fileName()};
        });
  }

  static QStringList Names(const Record& record) {
    QStringList names;
    for (const Attachment& attachment : *record.Attachments()) names.append(attachment.FileName);
    return names;
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<RecordRepo> records_ = std::make_shared<RecordRepo>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus_);
  std::shared_ptr<AttachmentService> attachments_ = std::make_shared<AttachmentService>(
      files_, journal_, std::make_shared<SkiaImageResizer>(2048, 82));
  std::shared_ptr<DesktopDialogService> dialogs_ = std::make_shared<DesktopDialogService>();
  AttachmentEditor editor_{attachments_, records_, dialogs_, std::make_shared<NoCamera>()};
  QStringList commits_;
  QStringList picker_calls_;
  Subscriber commits_subscription_;
};

TEST_F(AttachmentEditorTest, APickedReceiptIsAppendedAndTheRecordSavedOnce) {
  Load();
  PickAnswers(Path("inbox/receipt.pdf"));
  const QString stored = Sha6(kPdf) + ".pdf";

  const Result<Record> attached = WaitFor(editor_.PickAndAttachAsync(Shop()));

  ASSERT_TRUE(attached.IsOk()) << attached.Error().Message.toStdString();
  EXPECT_THAT(Names(attached.Value()), ElementsAre("old.pdf", stored));
  EXPECT_EQ(attached.Value().Payee, "Shop");
  EXPECT_EQ(attached.Value().Id, Shop().Id);
  EXPECT_THAT(picker_calls_, ElementsAre("Attach file|"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
  EXPECT_TRUE(JournalText().startsWith("2024-01-05 * Shop  ; file:old.pdf, file:" + stored + "\n"));
  EXPECT_THAT(Names(Shop()), ElementsAre("old.pdf", stored));
  EXPECT_TRUE(Exists("journal/attachments/" + stored));
}

TEST_F(AttachmentEditorTest, AFileTheRecordHasAlreadyLeavesTheListAndStillSaves) {
  Load();
  PickAnswers(Path("inbox/receipt.pdf"));
  const Record once = WaitFor(editor_.PickAndAttachAsync(Shop())).Value();
  const QString text = JournalText();
  commits_.clear();

  const Result<Record> again = WaitFor(editor_.PickAndAttachAsync(Shop()));

  ASSERT_TRUE(again.IsOk());
  EXPECT_EQ(Names(again.Value()), Names(once));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
  EXPECT_EQ(JournalText(), text);
}

TEST_F(AttachmentEditorTest, NothingPickedGivesTheSameRecordAndSavesNothing) {
  Load();
  const Record shop = Shop();

  const Result<Record> unconfigured = WaitFor(editor_.PickAndAttachAsync(shop));
  PickAnswers(std::nullopt);
  const Result<Record> cancelled = WaitFor(editor_.PickAndAttachAsync(shop));

  ASSERT_TRUE(unconfigured.IsOk());
  EXPECT_EQ(unconfigured.Value(), shop);
  EXPECT_EQ(unconfigured.Value().Attachments(), shop.Attachments());
  ASSERT_TRUE(cancelled.IsOk());
  EXPECT_EQ(cancelled.Value(), shop);
  EXPECT_THAT(commits_, IsEmpty());
  EXPECT_EQ(JournalText(), kJournal);
}

TEST_F(AttachmentEditorTest, DroppedFilesAreAttachedInOrderWithOneSave) {
  Load();
  std::vector<AttachmentUpload> items;
  items.push_back({Stream(kNote), "note.TXT"});
  items.push_back({Stream(kPdf), "scan.pdf"});
  items.push_back({Stream(Png()), "photo.png"});
  items.push_back({Stream(Png()), "same photo.png"});

  const Result<Record> attached = WaitFor(editor_.AttachStreamsAsync(Shop(), std::move(items)));

  ASSERT_TRUE(attached.IsOk());
  const QStringList names = Names(attached.Value());
  ASSERT_EQ(names.size(), 4);
  EXPECT_EQ(names[0], "old.pdf");
  EXPECT_EQ(names[1], Sha6(kNote) + ".txt");
  EXPECT_EQ(names[2], Sha6(kPdf) + ".pdf");
  EXPECT_TRUE(names[3].endsWith(".jpg"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
  EXPECT_EQ(Names(Shop()), names);
}

TEST_F(AttachmentEditorTest, OnTheDesktopNoPhotoCanBeTaken) {
  Load();
  const Record shop = Shop();

  EXPECT_FALSE(editor_.CanSnap());
  const Result<Record> snapped = WaitFor(editor_.SnapAndAttachAsync(shop));

  ASSERT_TRUE(snapped.IsOk());
  EXPECT_EQ(snapped.Value(), shop);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AttachmentEditorTest, APhotoFromACameraIsStoredAsAJpeg) {
  Load();
  WriteFile("camera/IMG_0001.PNG", Png());
  AttachmentEditor editor(attachments_, records_, dialogs_,
                          std::make_shared<FixedCamera>(Path("camera/IMG_0001.PNG")));

  EXPECT_TRUE(editor.CanSnap());
  const Result<Record> snapped = WaitFor(editor.SnapAndAttachAsync(Shop()));

  ASSERT_TRUE(snapped.IsOk());
  ASSERT_EQ(snapped.Value().Attachments()->size(), 2u);
  EXPECT_TRUE(snapped.Value().Attachments()->back().FileName.endsWith(".jpg"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
}

TEST_F(AttachmentEditorTest, AFailedSaveIsReportedNotTakenForSuccess) {
  Load();
  PickAnswers(Path("inbox/receipt.pdf"));
  // A record the journal does not hold cannot be saved.
  const Record stranger = Shop().WithPayee("Nobody").WithSource(std::nullopt);

  const Result<Record> attached = WaitFor(editor_.PickAndAttachAsync(stranger));

  ASSERT_FALSE(attached.IsOk());
  EXPECT_EQ(attached.Error().Code, ErrorCode::RecordRepo::Update);
  EXPECT_THAT(commits_, IsEmpty());
  EXPECT_EQ(JournalText(), kJournal);
}

TEST_F(AttachmentEditorTest, DroppingWithNoJournalLoadedAddsNothingAndReportsTheFailedSave) {
  const Record record = Record().WithPayee("Shop");
  std::vector<AttachmentUpload> items;
  items.push_back({Stream(kPdf), "scan.pdf"});

  const Result<Record> attached = WaitFor(editor_.AttachStreamsAsync(record, std::move(items)));

  ASSERT_FALSE(attached.IsOk());
  EXPECT_EQ(attached.Error().Code, ErrorCode::RecordRepo::Update);
  EXPECT_FALSE(Exists("journal/attachments"));
  EXPECT_THAT(commits_, IsEmpty());
}

TEST(AttachmentEditorAddIfNewTest, AppendsOnlyNewNamesOfSuccessfulStores) {
  const Record record = Record().WithAttachments(std::vector<Attachment>{{"a.pdf"}});

  const Record added = AttachmentEditor::AddIfNew(record, Attachment{"b.jpg"});
  const Record same_name = AttachmentEditor::AddIfNew(record, Attachment{"a.pdf"});
  const Record failed = AttachmentEditor::AddIfNew(
      record, Error{ErrorCode::Attachments::NoJournal, "No journal loaded."});

  ASSERT_EQ(added.Attachments()->size(), 2u);
  EXPECT_EQ(added.Attachments()->at(1), Attachment{"b.jpg"});
  EXPECT_EQ(record.Attachments()->size(), 1u);
  EXPECT_EQ(same_name, record);
  EXPECT_EQ(failed, record);
}

}  // namespace attachment_editor_test
}  // namespace quintavel
