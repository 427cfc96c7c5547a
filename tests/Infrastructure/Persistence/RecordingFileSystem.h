#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Common/Error.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"

namespace quintavel::testing {

// The real file system, counting the calls per path and failing the writes of chosen paths.
class RecordingFileSystem final : public IFileSystem {
 public:
  // Every write that changes a file: whole-file writes, in-place rewrites and appends.
  int Writes(const QString& path) const { return writes_.value(path); }
  int SeekWrites(const QString& path) const { return seek_writes_.value(path); }
  int TotalWrites() const {
    int total = 0;
    for (const int count : writes_) total += count;
    return total;
  }
  // Writes to `path` fail with "disk full" (nothing is written).
  void FailWritesTo(const QString& path) { failing_.insert(path); }
  // Called with the path before each write that changes a file reaches the disk.
  void BeforeEachWrite(std::function<void(const QString&)> hook) { hook_ = std::move(hook); }

  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      QString path, CancellationToken cancel = {}) override {
    co_return co_await inner_.OpenReadAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    co_return co_await inner_.OpenWriteAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString path,
                                                CancellationToken cancel = {}) override {
    co_return co_await inner_.ReadAllTextAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                              CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    if (failing_.contains(path)) co_return Failure(ErrorCode::FileSystem::WriteAllText);
    co_return co_await inner_.WriteAllTextAsync(std::move(path), std::move(content),
                                                std::move(cancel));
  }
  QCoro::Task<Result<QByteArray>> ReadAllBytesAsync(QString path,
                                                    CancellationToken cancel = {}) override {
    co_return co_await inner_.ReadAllBytesAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<Unit>> WriteAllBytesAsync(QString path, QByteArray content,
                                               CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    if (failing_.contains(path)) co_return Failure(ErrorCode::FileSystem::WriteAllText);
    co_return co_await inner_.WriteAllBytesAsync(std::move(path), std::move(content),
                                                 std::move(cancel));
  }
  QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                            CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    if (failing_.contains(path)) co_return Failure(ErrorCode::FileSystem::AppendText);
    co_return co_await inner_.AppendTextAsync(std::move(path), std::move(content),
                                              std::move(cancel));
  }
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                           CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    ++seek_writes_[path];
    if (failing_.contains(path)) co_return Failure(ErrorCode::FileSystem::SeekWrite);
    co_return co_await inner_.SeekWriteAsync(std::move(path), offset, std::move(content),
                                             std::move(cancel));
  }
  QCoro::Task<Result<bool>> FileExistsAsync(QString path, CancellationToken cancel = {}) override {
    co_return co_await inner_.FileExistsAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<bool>> FolderExistsAsync(QString path,
                                              CancellationToken cancel = {}) override {
    co_return co_await inner_.FolderExistsAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString path,
                                              CancellationToken cancel = {}) override {
    co_return co_await inner_.CreateFolderAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel = {}) override {
    ++writes_[path];
    if (hook_) hook_(path);
    co_return co_await inner_.DeleteAsync(std::move(path), std::move(cancel));
  }
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                  CancellationToken cancel = {}) override {
    co_return co_await inner_.ListFilesAsync(std::move(folder), std::move(pattern),
                                             std::move(cancel));
  }
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel = {}) override {
    co_return co_await inner_.ListDirectoryAsync(std::move(folder), std::move(cancel));
  }
  QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) override {
    co_return co_await inner_.SaveFileToDeviceAsync(std::move(file_name), std::move(content));
  }

 private:
  static Error Failure(ErrorCode code) {
    return Error{std::move(code), QStringLiteral("disk full")};
  }

  DesktopFileSystem inner_;
  QHash<QString, int> writes_;
  QHash<QString, int> seek_writes_;
  QSet<QString> failing_;
  std::function<void(const QString&)> hook_;
};

}  // namespace quintavel::testing
