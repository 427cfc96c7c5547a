#include "Application/Contracts/IFileSystem.h"

#include "Common/RecordText.h"

namespace quintavel {

QString DirectoryEntry::ToString() const {
  return RecordText(u"DirectoryEntry",
                    {{u"Name", Name}, {u"FullPath", FullPath}, {u"IsFolder", ToText(IsFolder)}});
}

QCoro::Task<Result<QByteArray>> IFileSystem::ReadAllBytesAsync(QString path,
                                                               CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await OpenReadAsync(path, cancel);
  if (!opened.IsOk()) {
    co_return Error{ErrorCode::FileSystem::ReadAllText, std::move(opened).Error().Message};
  }
  const std::shared_ptr<QIODevice> device = std::move(opened).Value();
  QByteArray bytes = device->readAll();
  device->close();
  co_return bytes;
}

QCoro::Task<Result<Unit>> IFileSystem::WriteAllBytesAsync(QString path, QByteArray content,
                                                          CancellationToken cancel) {
  // The text interface writes UTF-8 without a byte-order mark; a mark is kept as a character.
  const bool has_mark = content.startsWith("\xEF\xBB\xBF");
  QString text = QString::fromUtf8(QByteArrayView(content).sliced(has_mark ? 3 : 0));
  if (has_mark) text.prepend(QChar(0xFEFF));
  if (text.toUtf8() != content) {
    co_return Error{ErrorCode::FileSystem::WriteAllText,
                    QStringLiteral("The bytes are not valid UTF-8 text")};
  }
  co_return co_await WriteAllTextAsync(std::move(path), std::move(text), cancel);
}

}  // namespace quintavel
