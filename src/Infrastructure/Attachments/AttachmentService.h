#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "Application/Contracts/IAttachmentService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IResizesImage.h"
#include "Common/AsyncLock.h"

namespace quintavel {

class JournalRepo;

// Keeps attached files in the folder "attachments" beside the loaded journal's main file, each
// under a prefix of the SHA-256 of its stored bytes (6, 8, 10, 12, then all 64 hexadecimal
// digits: the first that is free or already holds the same bytes) and its lower-case
// extension. Images are re-encoded by the image pre-processor before they are hashed.
//
// Attachment names come from records, which may have been written elsewhere; a name is only
// ever a file directly inside the folder: names with a path separator, "." or "..", or an
// absolute path, are refused with Attachments.Naming.
class AttachmentService final : public IAttachmentService {
 public:
  // The hash prefix lengths tried, in order.
  static const std::vector<int>& PrefixLengths();

  AttachmentService(std::shared_ptr<IFileSystem> files, std::shared_ptr<JournalRepo> journal,
                    std::shared_ptr<const IResizesImage> resizer);

  QCoro::Task<Result<Attachment>> StoreAsync(QString path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Attachment>> StoreAsync(std::shared_ptr<QIODevice> stream, QString file_name,
                                             CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      Attachment attachment, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> DeleteAsync(Attachment attachment,
                                        CancellationToken cancel = {}) override;
  Result<QString> ResolvePath(const Attachment& attachment) const override;

  // The attachments folder of the loaded journal.
  Result<QString> ResolveFolder() const;

  // Lower-case hexadecimal SHA-256, 64 digits.
  static QString ComputeHash(const QByteArray& bytes);
  // The extension of the name's last segment with its point, lower-cased; "" when none.
  static QString NormalizeExt(const QString& file_name);
  // For each prefix length, that many digits of `hash` followed by `extension`.
  static QStringList CandidateNames(const QString& hash, const QString& extension);

 private:
  struct Prepared {
    QByteArray Bytes;
    QString FileName;
  };
  // The image step, off the calling thread when it has a synchronisation context.
  QCoro::Task<Prepared> PrepareAsync(QByteArray bytes, QString file_name);
  // Takes the first candidate that is free or holds `bytes` already.
  QCoro::Task<Result<Attachment>> StoreUnderHashedName(QString folder, QByteArray bytes,
                                                       QString file_name, CancellationToken cancel);
  // Whether the candidate at `path` now holds `bytes` (written, or there already); false when it
  // holds other bytes.
  QCoro::Task<Result<bool>> ClaimName(QString path, QByteArray bytes, CancellationToken cancel);

  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<const IResizesImage> resizer_;
  // Serialises stores, so two running at once cannot both claim one free name.
  AsyncLock store_lock_;
};

}  // namespace quintavel
