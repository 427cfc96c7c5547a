#pragma once

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Application/Contracts/ISyncRemoteFactory.h"
#include "Application/Contracts/Roles/ISyncRemote.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel::testing {

// A file store in a local folder: the simplest store there is, for the sync engine's tests.
class FolderStoreRemote final : public ISyncRemote {
 public:
  explicit FolderStoreRemote(QString root) : root_(std::move(root)) {}

  QCoro::Task<Result<>> InitializeAsync(SyncConfig, CancellationToken) override {
    co_return Result<>();
  }
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken) override { co_return Result<>(); }
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(QString,
                                                                CancellationToken) override {
    std::vector<SyncFileInfo> files;
    const QDir root(root_);
    // Hidden brings in dot files, which the iterator would otherwise leave out. The folder
    // argument is ignored: the listing covers the whole root, in no promised order.
    QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Paths are relative to the root, the form the other methods accept: /r/includes/a.journal
      // under /r becomes includes/a.journal. Time and checksum stay empty, which leaves path and
      // size to compare by.
      files.push_back(SyncFileInfo{root.relativeFilePath(path), QFileInfo(path).size(), {}, {}});
    }
    co_return files;
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(QString path,
                                                                CancellationToken) override {
    QFile file(root_ + u'/' + path);
    if (!file.open(QIODevice::ReadOnly)) {
      co_return Error{ErrorCode::NotFound, QStringLiteral("No such file: ") + path};
    }
    // The bytes are copied into memory, so a download already handed out does not change when the
    // stored file is overwritten or deleted.
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    co_return std::shared_ptr<QIODevice>(buffer);
  }
  QCoro::Task<Result<>> UploadAsync(QString path, std::shared_ptr<QIODevice> content,
                                    CancellationToken) override {
    const QString target = root_ + u'/' + path;
    // Opening a file for writing does not create its parent folders, so includes/2024.journal
    // needs includes to be made first.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
      co_return Error{ErrorCode::Exception, file.errorString()};
    }
    file.write(content->readAll());
    co_return Result<>();
  }
  QCoro::Task<Result<>> DeleteAsync(QString path, CancellationToken) override {
    // The outcome of the removal is not looked at, so deleting a file that is already gone
    // succeeds too.
    QFile::remove(root_ + u'/' + path);
    co_return Result<>();
  }
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken) override {
    QDir().mkpath(root_);
    co_return Result<>();
  }

 private:
  QString root_;
};

// Passes every call to another remote, noting uploads and deletions, and fails the uploads (or
// lists with the listing) it is told to.
class RecordingRemote final : public ISyncRemote {
 public:
  explicit RecordingRemote(std::shared_ptr<ISyncRemote> inner) : inner_(std::move(inner)) {}

  // Asked with the path before the inner remote is called; true refuses the upload, and an unset
  // function lets all of them through.
  std::function<bool(const QString&)> fail_upload;
  std::optional<std::vector<SyncFileInfo>> listing;     // answered instead of the inner one
  std::optional<TaskCompletionSource<bool>> list_gate;  // a listing waits for it

  int ListCount() const { return list_count_; }

  QStringList Uploaded() const {
    std::lock_guard lock(mutex_);
    return uploaded_;
  }
  QStringList Deleted() const {
    std::lock_guard lock(mutex_);
    return deleted_;
  }

  QCoro::Task<Result<>> InitializeAsync(SyncConfig config, CancellationToken cancel) override {
    co_return co_await inner_->InitializeAsync(config, cancel);
  }
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken cancel) override {
    co_return co_await inner_->TestConnectionAsync(cancel);
  }
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(QString folder,
                                                                CancellationToken cancel) override {
    if (list_gate) co_await list_gate->Task();
    // Counted after the gate, so a listing still held there does not show in ListCount yet.
    ++list_count_;
    if (listing) co_return *listing;
    co_return co_await inner_->ListFilesAsync(folder, cancel);
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(QString path,
                                                                CancellationToken cancel) override {
    co_return co_await inner_->DownloadAsync(path, cancel);
  }
  QCoro::Task<Result<>> UploadAsync(QString path, std::shared_ptr<QIODevice> content,
                                    CancellationToken cancel) override {
    if (fail_upload && fail_upload(path)) {
      co_return Error{ErrorCode::Exception, QStringLiteral("Upload refused: ") + path};
    }
    Result<> result = co_await inner_->UploadAsync(path, content, cancel);
    // Only uploads the inner remote accepted are noted. The lock is taken after the await, so it
    // is not held while the coroutine is suspended.
    if (result.IsOk()) {
      std::lock_guard lock(mutex_);
      uploaded_.append(path);
    }
    co_return result;
  }
  QCoro::Task<Result<>> DeleteAsync(QString path, CancellationToken cancel) override {
    {
      // A deletion is noted before it is tried, whatever its result. The block ends the lock
      // before the await, because a coroutine may resume on another thread and a mutex must be
      // released by the thread that took it.
      std::lock_guard lock(mutex_);
      deleted_.append(path);
    }
    co_return co_await inner_->DeleteAsync(path, cancel);
  }
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken cancel) override {
    co_return co_await inner_->EnsureRemoteExistsAsync(cancel);
  }

 private:
  std::shared_ptr<ISyncRemote> inner_;
  std::atomic<int> list_count_{0};
  mutable std::mutex mutex_;
  QStringList uploaded_;
  QStringList deleted_;
};

// Builds each remote with a function, keeping the last one built for the test to look at.
class FunctionRemoteFactory final : public ISyncRemoteFactory {
 public:
  explicit FunctionRemoteFactory(std::function<std::shared_ptr<ISyncRemote>()> make)
      : make_(std::move(make)) {}
  std::shared_ptr<ISyncRemote> Create(const SyncConfig&) override {
    last = std::make_shared<RecordingRemote>(make_());
    // Runs before the remote is returned, so a gate or a refusal is in place for the very first
    // call.
    if (configure) configure(*last);
    return last;
  }
  std::function<void(RecordingRemote&)> configure;
  std::shared_ptr<RecordingRemote> last;

 private:
  std::function<std::shared_ptr<ISyncRemote>()> make_;
};

}  // namespace quintavel::testing
