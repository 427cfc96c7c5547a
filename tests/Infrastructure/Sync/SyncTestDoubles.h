#pragma once

#include <QHash>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Application/Contracts/IConflictResolver.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ISyncRemoteFactory.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"

namespace quintavel::testing {

// Secrets in memory, by key.
class MemoryCredentialStore final : public ICredentialStore {
 public:
  QHash<QString, QString> secrets;
  // A keychain that is locked or missing: every write is refused.
  bool refuse_writes = false;
  // A keychain that cannot be read: every read throws this message.
  std::optional<QString> read_failure;

  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  // Answers false whatever `secrets` holds, since the bank credential calls never touch that map.
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  // Inserting under a key that is already present replaces the old value. A refused write returns
  // false and leaves the map as it was.
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    if (refuse_writes) co_return false;
    secrets.insert(key, value);
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller when
    // it awaits. A key that is merely absent gives nullopt instead.
    if (read_failure) throw InvalidStateError(*read_failure);
    const auto found = secrets.constFind(key);
    if (found == secrets.constEnd()) co_return std::nullopt;
    const QString value = *found;
    co_return value;
  }
};

// A remote whose operations all succeed (or fail where told) and that notes what it was asked.
class StubRemote final : public ISyncRemote {
 public:
  // Holds one entry per call, in call order, so tests can check sequence as well as presence.
  QStringList calls;
  std::optional<Error> initialize_error;
  std::optional<Error> ensure_error;

  QCoro::Task<Result<>> InitializeAsync(SyncConfig, CancellationToken) override {
    // Noted before the error check, so a failed attempt still shows up in `calls`.
    calls.append(QStringLiteral("Initialize"));
    // Copies: g++ 12 moves a member named in co_return out of the object.
    if (initialize_error) co_return Error(*initialize_error);
    co_return Result<>();
  }
  QCoro::Task<Result<>> TestConnectionAsync(CancellationToken) override {
    calls.append(QStringLiteral("TestConnection"));
    co_return Result<>();
  }
  QCoro::Task<Result<std::vector<SyncFileInfo>>> ListFilesAsync(QString,
                                                                CancellationToken) override {
    calls.append(QStringLiteral("ListFiles"));
    co_return std::vector<SyncFileInfo>();
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> DownloadAsync(QString,
                                                                CancellationToken) override {
    calls.append(QStringLiteral("Download"));
    // Fails for every path, which agrees with the empty listing from ListFilesAsync.
    co_return Error{ErrorCode::NotFound, QStringLiteral("nothing here")};
  }
  QCoro::Task<Result<>> UploadAsync(QString, std::shared_ptr<QIODevice>,
                                    CancellationToken) override {
    calls.append(QStringLiteral("Upload"));
    co_return Result<>();
  }
  QCoro::Task<Result<>> DeleteAsync(QString, CancellationToken) override {
    calls.append(QStringLiteral("Delete"));
    co_return Result<>();
  }
  QCoro::Task<Result<>> EnsureRemoteExistsAsync(CancellationToken) override {
    calls.append(QStringLiteral("EnsureRemoteExists"));
    if (ensure_error) co_return Error(*ensure_error);
    co_return Result<>();
  }
  QCoro::Task<Result<>> PrepareForPushAsync(QString branch, CancellationToken) override {
    // The branch becomes part of the entry: "main" is noted as "PrepareForPush main".
    calls.append(QStringLiteral("PrepareForPush ") + branch);
    co_return Result<>();
  }
  QCoro::Task<Result<>> PostPushAsync(QString branch, CancellationToken) override {
    calls.append(QStringLiteral("PostPush ") + branch);
    co_return Result<>();
  }
};

// Hands out one prepared remote.
class StubRemoteFactory final : public ISyncRemoteFactory {
 public:
  std::shared_ptr<StubRemote> remote = std::make_shared<StubRemote>();
  // Every call returns the same object and ignores the config, so `calls` keeps growing across
  // repeated creates.
  std::shared_ptr<ISyncRemote> Create(const SyncConfig&) override { return remote; }
};

// The conflict screen's part: notes what it was shown and answers with `answer`, or throws the
// cancellation a user's cancel gives.
class RecordingResolver final : public IConflictResolver {
 public:
  std::vector<std::vector<FileConflictAnalysis>> shown;
  std::function<std::vector<FileConflictResolution>(const std::vector<FileConflictAnalysis>&)>
      answer;
  bool cancel = false;
  // Stays null until the first call, then holds the thread of the latest one.
  QThread* called_on = nullptr;

  QCoro::Task<std::vector<FileConflictResolution>> ResolveDetailedAsync(
      std::vector<FileConflictAnalysis> analyses, CancellationToken) override {
    called_on = QThread::currentThread();
    // Stores a copy, because `analyses` is still needed for `answer` below. Recording comes before
    // the cancel check, so a cancelled prompt also counts as shown.
    shown.push_back(analyses);
    if (cancel) throw OperationCancelled();
    // Calling an empty std::function would throw bad_function_call, so an unset `answer` yields no
    // resolutions.
    std::vector<FileConflictResolution> resolutions =
        answer ? answer(analyses) : std::vector<FileConflictResolution>();
    co_return resolutions;
  }
};

// Every hunk of every file on one side.
inline std::vector<FileConflictResolution> ChooseEverywhere(
    const std::vector<FileConflictAnalysis>& analyses, HunkChoice choice) {
  std::vector<FileConflictResolution> resolutions;
  for (const FileConflictAnalysis& analysis : analyses) {
    // Builds a vector of as many copies of `choice` as the file has hunks: three hunks give three
    // equal entries, none gives an empty vector. `Hunks` must not be null, as it is dereferenced
    // unchecked.
    resolutions.push_back(FileConflictResolution{
        analysis.RelativePath,
        std::make_shared<const std::vector<HunkChoice>>(analysis.Hunks->size(), choice)});
  }
  return resolutions;
}

// Keeps the reports in order, from any thread.
class CollectingProgress final : public IProgress<SyncProgress> {
 public:
  void Report(SyncProgress value) override {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(value));
  }
  QStringList Phases() const {
    // Held for the whole loop, since a Report from another thread could reallocate the vector
    // during iteration. The caller gets its own list, with repeated phases kept.
    std::lock_guard lock(mutex_);
    QStringList phases;
    for (const SyncProgress& report : reports_) phases.append(report.Phase);
    return phases;
  }

 private:
  // Mutable so that the const Phases can lock it.
  mutable std::mutex mutex_;
  std::vector<SyncProgress> reports_;
};

}  // namespace quintavel::testing
