#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <memory>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace attachment_service_test {

using ::quintavel::testing::WaitFor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n%%EOF\n";

QString Sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray Jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes;
}

std::shared_ptr<QIODevice> Stream(const QByteArray& bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

class AttachmentServiceTest : public testing::TempDirTest {
 protected:
  AttachmentServiceTest() {
    WriteFile("journal/main.journal",
              "2024-01-05 * Shop\n    Expenses:Food  $5.00\n    Assets:Cash\n");
  }

  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(Path("journal/main.journal")));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }

  Result<Attachment> Store(const QByteArray& bytes, const QString& name) {
    return WaitFor(service_.StoreAsync(Stream(bytes), name));
  }

  QStringList StoredFiles() const {
    return QDir(Path("journal/attachments")).entryList(QDir::Files, QDir::Name);
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  AttachmentService service_{files_, journal_, std::make_shared<SkiaImageResizer>(2048, 82)};
};

TEST_F(AttachmentServiceTest, TheSameBytesStoredTwiceGiveOneFileUnderOneName) {
  Load();
  const QString expected = Sha256(kPdf).left(6) + ".pdf";

  const Result<Attachment> first = Store(kPdf, "receipt.pdf");
  const QDateTime written = QFileInfo(Path("journal/attachments/" + expected)).lastModified();
  const Result<Attachment> second = Store(kPdf, "other name.pdf");

  ASSERT_TRUE(first.IsOk()) << first.Error().Message.toStdString();
  ASSERT_TRUE(second.IsOk()) << second.Error().Message.toStdString();
  EXPECT_EQ(first.Value().FileName, expected);
  EXPECT_EQ(second.Value().FileName, expected);
  EXPECT_THAT(StoredFiles(), ElementsAre(expected));
  EXPECT_EQ(ReadFile("journal/attachments/" + expected), kPdf);
  EXPECT_EQ(QFileInfo(Path("journal/attachments/" + expected)).lastModified(), written);
}

TEST_F(AttachmentServiceTest, AFileByPathIsStoredUnderItsHashAndLowerCaseExtension) {
  Load();
  WriteFile("inbox/RECEIPT.PDF", kPdf);
  WriteFile("inbox/README", "plain words\n");

  const Result<Attachment> pdf = WaitFor(service_.StoreAsync(Path("inbox/RECEIPT.PDF")));
  const Result<Attachment> bare = WaitFor(service_.StoreAsync(Path("inbox/README")));

  ASSERT_TRUE(pdf.IsOk());
  EXPECT_EQ(pdf.Value().FileName, Sha256(kPdf).left(6) + ".pdf");
  ASSERT_TRUE(bare.IsOk());
  EXPECT_EQ(bare.Value().FileName, Sha256("plain words\n").left(6));
  EXPECT_EQ(ReadFile("journal/attachments/" + bare.Value().FileName), "plain words\n");
}

TEST_F(AttachmentServiceTest, ANameHoldingOtherBytesEscalatesToALongerPrefix) {
  Load();
  const QString hash = Sha256(kPdf);
  const QStringList names = AttachmentService::CandidateNames(hash, ".pdf");
  ASSERT_EQ(names, QStringList({hash.left(6) + ".pdf", hash.left(8) + ".pdf",
                                hash.left(10) + ".pdf", hash.left(12) + ".pdf", hash + ".pdf"}));

  // Take the names one by one with other content: each store moves on to the next.
  for (int taken = 1; taken < names.size(); ++taken) {
    WriteFile("journal/attachments/" + names[taken - 1], "someone else's bytes");
    const Result<Attachment> stored = Store(kPdf, "scan.pdf");
    ASSERT_TRUE(stored.IsOk()) << taken;
    EXPECT_EQ(stored.Value().FileName, names[taken]) << taken;
    EXPECT_EQ(ReadFile("journal/attachments/" + names[taken]), kPdf);
    // Stored already: the next round finds it there, so clear it for the next escalation.
    QFile::remove(Path("journal/attachments/" + names[taken]));
  }

  WriteFile("journal/attachments/" + names.last(), "someone else's bytes");
  const Result<Attachment> failed = Store(kPdf, "scan.pdf");
  ASSERT_FALSE(failed.IsOk());
  EXPECT_EQ(failed.Error(),
            (Error{ErrorCode::Attachments::Naming, "Could not resolve attachment name."}));
  for (const QString& name : names) {
    EXPECT_EQ(ReadFile("journal/attachments/" + name), "someone else's bytes")
        << name.toStdString();
  }
}

TEST_F(AttachmentServiceTest, ALargePhotoIsStoredAsAJpegWithinTheEdgeLimit) {
  Load();
  const Result<Attachment> stored = Store(Jpeg(4000, 3000), "IMG_2041.JPEG");

  ASSERT_TRUE(stored.IsOk());
  EXPECT_TRUE(stored.Value().FileName.endsWith(".jpg"));
  const QByteArray bytes = ReadFile("journal/attachments/" + stored.Value().FileName);
  EXPECT_EQ(stored.Value().FileName, Sha256(bytes).left(6) + ".jpg");
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(2048, 1536));
}

TEST_F(AttachmentServiceTest, WithNoJournalLoadedStoringFailsBeforeReadingTheStream) {
  const auto stream = Stream(kPdf);

  const Result<Attachment> stored = WaitFor(service_.StoreAsync(stream, "receipt.pdf"));

  ASSERT_FALSE(stored.IsOk());
  EXPECT_EQ(stored.Error(), (Error{ErrorCode::Attachments::NoJournal, "No journal loaded."}));
  EXPECT_EQ(stream->pos(), 0);
  EXPECT_TRUE(stream->isOpen());
  EXPECT_FALSE(WaitFor(service_.DeleteAsync(Attachment{"abc.pdf"})).IsOk());
  EXPECT_FALSE(WaitFor(service_.OpenReadAsync(Attachment{"abc.pdf"})).IsOk());
  EXPECT_EQ(service_.ResolvePath(Attachment{"abc.pdf"}).Error().Code,
            ErrorCode::Attachments::NoJournal);
}

TEST_F(AttachmentServiceTest, ANameFromOutsideThatLeavesTheFolderIsRefused) {
  Load();
  WriteFile("secret.txt", "keep me");
  WriteFile("journal/attachments/sub/inner.pdf", kPdf);
  for (const QString name :
       {QStringLiteral("../../secret.txt"), Path("secret.txt"), QStringLiteral("sub/inner.pdf"),
        QStringLiteral("sub\\inner.pdf"), QStringLiteral(".."), QStringLiteral("."), QString()}) {
    const Attachment hostile{name};
    EXPECT_EQ(service_.ResolvePath(hostile).Error(),
              (Error{ErrorCode::Attachments::Naming, "Could not resolve attachment name."}))
        << name.toStdString();
    EXPECT_FALSE(WaitFor(service_.OpenReadAsync(hostile)).IsOk()) << name.toStdString();
    EXPECT_FALSE(WaitFor(service_.DeleteAsync(hostile)).IsOk()) << name.toStdString();
  }
  EXPECT_EQ(ReadFile("secret.txt"), "keep me");
  EXPECT_TRUE(Exists("journal/attachments/sub/inner.pdf"));
}

// A checkout can bring "attachments" as a link to anywhere: nothing is stored or deleted through
// it.
TEST_F(AttachmentServiceTest,
       AnAttachmentsFolderLinkedOutsideTheJournalIsNeitherWrittenNorDeleted) {
  Load();
  WriteFile("elsewhere/abc123.pdf", kPdf);
  ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("journal/attachments")));

  const Result<Unit> deleted = WaitFor(service_.DeleteAsync(Attachment{"abc123.pdf"}));
  const Result<Attachment> stored = Store("other bytes", "note.txt");

  ASSERT_FALSE(deleted.IsOk());
  EXPECT_THAT(deleted.Error().Message.toStdString(), HasSubstr("outside the journal folder"));
  EXPECT_FALSE(stored.IsOk());
  EXPECT_EQ(ReadFile("elsewhere/abc123.pdf"), kPdf);
  EXPECT_EQ(QDir(Path("elsewhere")).entryList(QDir::Files), QStringList{"abc123.pdf"});
}

TEST_F(AttachmentServiceTest, AHostileDroppedNameOnlyLendsItsExtension) {
  Load();
  const Result<Attachment> stored = Store(kPdf, "../../../outside/evil.pdf");

  ASSERT_TRUE(stored.IsOk());
  EXPECT_EQ(stored.Value().FileName, Sha256(kPdf).left(6) + ".pdf");
  EXPECT_FALSE(Exists("outside"));
  EXPECT_EQ(AttachmentService::NormalizeExt("a.pdf\\..\\..\\x"), "");
  EXPECT_EQ(AttachmentService::NormalizeExt("dir.v2/file"), "");
  EXPECT_EQ(AttachmentService::NormalizeExt("name."), "");
}

TEST_F(AttachmentServiceTest, AStoredFileCanBeReadResolvedAndDeleted) {
  Load();
  const Attachment stored = Store(kPdf, "a.pdf").Value();

  const Result<QString> path = service_.ResolvePath(stored);
  ASSERT_TRUE(path.IsOk());
  EXPECT_EQ(QFileInfo(path.Value()).absoluteFilePath(),
            QFileInfo(Path("journal/attachments/" + stored.FileName)).absoluteFilePath());

  const Result<std::shared_ptr<QIODevice>> opened = WaitFor(service_.OpenReadAsync(stored));
  ASSERT_TRUE(opened.IsOk());
  EXPECT_EQ(opened.Value()->readAll(), kPdf);
  opened.Value()->close();

  EXPECT_TRUE(WaitFor(service_.DeleteAsync(stored)).IsOk());
  EXPECT_THAT(StoredFiles(), IsEmpty());
  // Already gone: still no error.
  EXPECT_TRUE(WaitFor(service_.DeleteAsync(stored)).IsOk());
  const Result<std::shared_ptr<QIODevice>> missing = WaitFor(service_.OpenReadAsync(stored));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::FileSystem::OpenRead);
}

TEST_F(AttachmentServiceTest, AFileSystemFailureIsPassedOnUnchanged) {
  Load();
  WriteFile("journal/attachments", "a file where the folder should be");

  const Result<Attachment> stored = Store(kPdf, "a.pdf");

  ASSERT_FALSE(stored.IsOk());
  EXPECT_EQ(stored.Error().Code, ErrorCode::FileSystem::CreateFolder);
}

}  // namespace attachment_service_test
}  // namespace quintavel
