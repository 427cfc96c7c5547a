#include "Infrastructure/Demo/FileDemoJournalService.h"

#include <qcoro/qcorofuture.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Infrastructure/Demo/DemoJournalTrimmer.h"

namespace quintavel {

const QString FileDemoJournalService::kArchiveResource =
    QStringLiteral(":/Quintavel.Infrastructure.demo-journal-full.zip");

namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

[[noreturn]] void ThrowArchiveError(const QString& what, zip_error_t* error) {
  throw Exception(QStringLiteral("Demo journal archive cannot be read: ") + what +
                  QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(error)));
}

ZipPtr OpenArchive(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The source only borrows the bytes; they outlive the archive, which is discarded first.
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  if (!source) ThrowArchiveError(QStringLiteral("open"), &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    ThrowArchiveError(QStringLiteral("open"), &error);
  }
  zip_error_fini(&error);
  return ZipPtr(archive);
}

QByteArray ReadEntry(zip_t* archive, zip_uint64_t index, const QString& name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    ThrowArchiveError(name, zip_get_error(archive));
  }
  ZipFilePtr file(zip_fopen_index(archive, index, 0));
  if (!file) ThrowArchiveError(name, zip_get_error(archive));
  QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
  zip_int64_t total = 0;
  while (total < bytes.size()) {
    const zip_int64_t read = zip_fread(file.get(), bytes.data() + total,
                                       static_cast<zip_uint64_t>(bytes.size() - total));
    if (read < 0) ThrowArchiveError(name, zip_file_get_error(file.get()));
    if (read == 0) break;
    total += read;
  }
  if (total != bytes.size()) {
    throw Exception(QStringLiteral("Demo journal archive cannot be read: ") + name +
                    QStringLiteral(" is truncated"));
  }
  return bytes;
}

QString DecodeUtf8(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// The archive is ours, but an entry that would land outside the demo folder is refused all the
// same rather than written there.
QString TargetPath(const QDir& folder, const QString& entry_name) {
  const QString target = QDir::cleanPath(folder.absoluteFilePath(entry_name));
  const QString root = QDir::cleanPath(folder.absolutePath()) + u'/';
  if (QDir::isAbsolutePath(entry_name) || !target.startsWith(root)) {
    throw Exception(QStringLiteral("Demo journal archive entry leads outside its folder: ") +
                    entry_name);
  }
  return target;
}

void CreateParentFolder(const QString& path) {
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) {
    throw Exception(QStringLiteral("Could not create the folder ") + parent);
  }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    throw Exception(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                    file.errorString());
  }
  file.close();
}

}  // namespace

FileDemoJournalService::FileDemoJournalService(QString application_folder,
                                               std::function<QDate()> today, QString archive_path)
    : folder_(QDir(application_folder).filePath(QStringLiteral("demo-journal"))),
      today_(today ? std::move(today) : [] { return QDate::currentDate(); }),
      archive_path_(std::move(archive_path)) {}

QString FileDemoJournalService::GetDemoJournalPath() const { return folder_; }

QCoro::Task<bool> FileDemoJournalService::IsDemoExtractedAsync(CancellationToken) {
  co_return QFileInfo(QDir(folder_).filePath(QStringLiteral("main.journal"))).isFile();
}

QCoro::Task<> FileDemoJournalService::ExtractDemoAsync(CancellationToken) {
  const QDate today = today_();
  auto work = [folder = folder_, archive_path = archive_path_, today] {
    Extract(folder, archive_path, today);
  };
  QCoro::Task<> extracting = RunOnPoolAsync(std::move(work));
  co_await std::move(extracting);
}

void FileDemoJournalService::Extract(const QString& folder_path, const QString& archive_path,
                                     const QDate& today) {
  QDir folder(folder_path);
  if (folder.exists() && !folder.removeRecursively()) {
    throw Exception(QStringLiteral("Could not delete ") + folder_path);
  }

  QFile archive_file(archive_path);
  if (!archive_file.exists()) throw Exception(QStringLiteral("Demo journal resource not found"));
  if (!archive_file.open(QIODevice::ReadOnly)) {
    throw Exception(QStringLiteral("Demo journal archive cannot be read: ") +
                    archive_file.errorString());
  }
  const QByteArray archive_bytes = archive_file.readAll();
  ZipPtr archive = OpenArchive(archive_bytes);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw_name = zip_get_name(archive.get(), index, 0);
    if (!raw_name) ThrowArchiveError(QString::number(i), zip_get_error(archive.get()));
    const QString full_name = QString::fromUtf8(raw_name);
    const QString file_name = full_name.mid(full_name.lastIndexOf(u'/') + 1);
    if (file_name.isEmpty()) continue;

    const QString target = TargetPath(folder, full_name);
    CreateParentFolder(target);
    const QByteArray bytes = ReadEntry(archive.get(), index, full_name);
    if (!full_name.endsWith(QStringLiteral(".journal"))) {
      WriteFile(target, bytes);
      continue;
    }
    const std::optional<QString> trimmed =
        DemoJournalTrimmer::TrimEntry(full_name, file_name, DecodeUtf8(bytes), today);
    if (trimmed) WriteFile(target, trimmed->toUtf8());
  }
}

}  // namespace quintavel
