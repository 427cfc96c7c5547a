#include "Infrastructure/Attachments/AttachmentService.h"

#include <qcoro/qcorofuture.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include "Common/OffThread.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

namespace {

// The attachments folder must stay inside the journal's folder once links are followed: a
// checkout can bring a link named "attachments" that points anywhere.
Result<Unit> CheckInsideJournal(const QString& path, const QString& journal_main) {
  const QString journal_folder = QFileInfo(journal_main).absolutePath();
  if (ResolvesInside(path, journal_folder)) return Unit{};
  return Error{ErrorCode::Attachments::Naming,
               QStringLiteral("The attachments folder leads outside the journal folder (through a "
                              "link), so nothing is written or deleted there: ") +
                   path};
}

Error NamingError() {
  return Error{ErrorCode::Attachments::Naming,
               QStringLiteral("Could not resolve attachment name.")};
}

// Reads the whole device and closes it.
Result<QByteArray> Drain(QIODevice& device) {
  if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
    return Error{ErrorCode::FileSystem::OpenRead, device.errorString()};
  }
  QByteArray bytes = device.readAll();
  // A sequential device (a pipe, a socket) delivers the rest as it arrives.
  while (device.isSequential() && !device.atEnd() && device.waitForReadyRead(-1)) {
    bytes += device.readAll();
  }
  const auto* file = qobject_cast<const QFileDevice*>(&device);
  const bool failed = file && file->error() != QFileDevice::NoError;
  const QString failure = device.errorString();
  device.close();
  if (failed) return Error{ErrorCode::FileSystem::OpenRead, failure};
  return bytes;
}

Result<Unit> WriteBytes(QIODevice& device, const QByteArray& bytes) {
  bool written = device.write(bytes) == bytes.size();
  // A file's buffered bytes reach the disk on flush; close() would hide a failure there.
  if (auto* file = qobject_cast<QFileDevice*>(&device)) written = written && file->flush();
  const QString failure = device.errorString();
  device.close();
  if (!written) return Error{ErrorCode::FileSystem::OpenWrite, failure};
  return Unit{};
}

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  if (name.contains(u'/') || name.contains(u'\\')) return false;
#ifdef Q_OS_WIN
  // A drive ("C:name") or an alternate data stream.
  if (name.contains(u':')) return false;
#endif
  return !QDir::isAbsolutePath(name);
}

}  // namespace

const std::vector<int>& AttachmentService::PrefixLengths() {
  static const std::vector<int> lengths{6, 8, 10, 12, 64};
  return lengths;
}

AttachmentService::AttachmentService(std::shared_ptr<IFileSystem> files,
                                     std::shared_ptr<JournalRepo> journal,
                                     std::shared_ptr<const IResizesImage> resizer)
    : files_(std::move(files)), journal_(std::move(journal)), resizer_(std::move(resizer)) {}

Result<QString> AttachmentService::ResolveFolder() const {
  const std::optional<QString> main = journal_->MainJournalPath();
  if (!main || main->isEmpty()) {
    return Error{ErrorCode::Attachments::NoJournal, QStringLiteral("No journal loaded.")};
  }
  const QString folder = QFileInfo(*main).path();
  return QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
      .filePath(QStringLiteral("attachments"));
}

Result<QString> AttachmentService::ResolvePath(const Attachment& attachment) const {
  Result<QString> folder = ResolveFolder();
  if (!folder.IsOk()) return folder;
  if (!IsPlainFileName(attachment.FileName)) return NamingError();
  const QString path = QDir(folder.Value()).filePath(attachment.FileName);
  // The name is checked above; this keeps the rule true whatever the platform's path forms.
  const QString root = QDir::cleanPath(QDir(folder.Value()).absolutePath()) + u'/';
  if (!QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root)) {
    return NamingError();
  }
  return path;
}

QString AttachmentService::ComputeHash(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString AttachmentService::NormalizeExt(const QString& file_name) {
  const qsizetype segment_start =
      std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\')) + 1;
  const qsizetype dot = file_name.lastIndexOf(u'.');
  // A point that ends the name gives no extension.
  if (dot < segment_start || dot == file_name.size() - 1) return QString();
  return file_name.mid(dot).toLower();
}

QStringList AttachmentService::CandidateNames(const QString& hash, const QString& extension) {
  QStringList names;
  for (const int length : PrefixLengths()) names.append(hash.left(length) + extension);
  return names;
}

QCoro::Task<Result<Attachment>> AttachmentService::StoreAsync(QString path,
                                                              CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  Result<Attachment> stored = co_await StoreAsync(opened.Value(), path, cancel);
  co_return stored;
}

QCoro::Task<Result<Attachment>> AttachmentService::StoreAsync(std::shared_ptr<QIODevice> stream,
                                                              QString file_name,
                                                              CancellationToken cancel) {
  Result<QString> folder = ResolveFolder();
  if (!folder.IsOk()) co_return folder.Error();
  if (Result<Unit> inside = CheckInsideJournal(folder.Value(), *journal_->MainJournalPath());
      !inside.IsOk()) {
    co_return inside.Error();
  }
  Result<Unit> created = co_await files_->CreateFolderAsync(folder.Value(), cancel);
  if (!created.IsOk()) co_return created.Error();

  Result<QByteArray> bytes = Drain(*stream);
  stream.reset();
  if (!bytes.IsOk()) co_return bytes.Error();

  Prepared prepared = co_await PrepareAsync(std::move(bytes).Value(), std::move(file_name));
  auto held = co_await store_lock_.LockAsync();
  Result<Attachment> stored = co_await StoreUnderHashedName(
      folder.Value(), std::move(prepared.Bytes), std::move(prepared.FileName), cancel);
  co_return stored;
}

QCoro::Task<AttachmentService::Prepared> AttachmentService::PrepareAsync(QByteArray bytes,
                                                                         QString file_name) {
  auto process = [resizer = resizer_, bytes = std::move(bytes),
                  file_name = std::move(file_name)]() {
    auto [processed, name] = resizer->Process(bytes, file_name);
    return Prepared{std::move(processed), std::move(name)};
  };
  // Decoding and scaling a photo takes long enough to stall the screen.
  QCoro::Task<Prepared> preparing = RunOnPoolAsync(std::move(process));
  Prepared prepared = co_await std::move(preparing);
  co_return prepared;
}

QCoro::Task<Result<Attachment>> AttachmentService::StoreUnderHashedName(QString folder,
                                                                        QByteArray bytes,
                                                                        QString file_name,
                                                                        CancellationToken cancel) {
  const QStringList candidates = CandidateNames(ComputeHash(bytes), NormalizeExt(file_name));
  for (const QString& candidate : candidates) {
    QString path = QDir(folder).filePath(candidate);
    Result<bool> claimed = co_await ClaimName(std::move(path), bytes, cancel);
    if (!claimed.IsOk()) co_return claimed.Error();
    if (claimed.Value()) co_return Attachment{candidate};
  }
  co_return NamingError();
}

QCoro::Task<Result<bool>> AttachmentService::ClaimName(QString path, QByteArray bytes,
                                                       CancellationToken cancel) {
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return exists.Error();
  if (exists.Value()) {
    Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
    if (!opened.IsOk()) co_return opened.Error();
    Result<QByteArray> existing = Drain(*opened.Value());
    if (!existing.IsOk()) co_return existing.Error();
    // A name holding other bytes is never overwritten: the next candidate is tried.
    co_return existing.Value() == bytes;
  }
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenWriteAsync(path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  Result<Unit> written = WriteBytes(*opened.Value(), bytes);
  if (!written.IsOk()) co_return written.Error();
  co_return true;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> AttachmentService::OpenReadAsync(
    Attachment attachment, CancellationToken cancel) {
  Result<QString> path = ResolvePath(attachment);
  if (!path.IsOk()) co_return path.Error();
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path.Value(), cancel);
  co_return opened;
}

QCoro::Task<Result<Unit>> AttachmentService::DeleteAsync(Attachment attachment,
                                                         CancellationToken cancel) {
  Result<QString> path = ResolvePath(attachment);
  if (!path.IsOk()) co_return path.Error();
  if (Result<Unit> inside = CheckInsideJournal(path.Value(), *journal_->MainJournalPath());
      !inside.IsOk()) {
    co_return inside.Error();
  }
  Result<Unit> deleted = co_await files_->DeleteAsync(path.Value(), cancel);
  co_return deleted;
}

}  // namespace quintavel
