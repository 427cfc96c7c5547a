#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IGitService.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/History/HistoryViewModel.h"

namespace quintavel::testing {

// A git service that answers from memory: a history of `commit_count` commits ("c<n>", newest
// first), the diffs in `changes`, and undo, redo and restore that only note their calls. A
// `gate`, while set, holds every undo, redo and restore until it is opened.
class FakeGitService final : public IGitService {
 public:
  bool open = true;
  int commit_count = 0;
  // Pages that skip commits fail (a page load that never succeeds).
  bool fail_later_pages = false;
  std::vector<std::pair<int, int>> history_calls;
  QStringList calls;
  std::map<QString, std::vector<CommitFileChange>> changes;
  std::optional<TaskCompletionSource<>> gate;
  // While set, holds every history page that skips commits until it is opened.
  std::optional<TaskCompletionSource<>> page_gate;
  bool can_undo = true;
  bool can_redo = false;
  std::optional<Error> move_error;

  static QString ShaOf(int index) { return QStringLiteral("%1").arg(index, 40, 10, QChar(u'0')); }

  bool IsRepositoryOpen() const override { return open; }
  std::optional<QString> CurrentBranch() const override {
    return open ? std::optional<QString>(QStringLiteral("main")) : std::nullopt;
  }
  bool CanUndo() const override { return can_undo; }
  bool CanRedo() const override { return can_redo; }
  QCoro::Task<Result<>> InitializeAsync(QString, CancellationToken) override { co_return {}; }
  QCoro::Task<Result<>> CommitAsync(QString, CancellationToken) override { co_return {}; }
  QCoro::Task<Result<std::vector<GitCommitInfo>>> GetHistoryAsync(int skip, int take,
                                                                  CancellationToken) override {
    history_calls.emplace_back(skip, take);
    if (page_gate && skip > 0) {
      TaskCompletionSource<> held = *page_gate;
      co_await held.Task();
    }
    if (fail_later_pages && skip > 0) {
      co_return Error{ErrorCode::GitService::GetHistory, QStringLiteral("page failed")};
    }
    std::vector<GitCommitInfo> page;
    for (int i = skip; i < commit_count && static_cast<int>(page.size()) < take; ++i) {
      GitCommitInfo info;
      info.Sha = ShaOf(i);
      info.Message = QStringLiteral("c%1").arg(commit_count - i);
      info.Timestamp = DateTimeOffset::FromQDateTime(
          QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-60LL * i));
      info.IsCurrent = i == 0;
      info.Author = QStringLiteral("Quintavel");
      page.push_back(info);
    }
    co_return page;
  }
  QCoro::Task<Result<QStringList>> UndoAsync(int steps, CancellationToken) override {
    return Move(QStringLiteral("undo %1").arg(steps));
  }
  QCoro::Task<Result<QStringList>> RedoAsync(int steps, CancellationToken) override {
    return Move(QStringLiteral("redo %1").arg(steps));
  }
  QCoro::Task<Result<QStringList>> RestoreToCommitAsync(QString sha, CancellationToken) override {
    return Move(QStringLiteral("restore ") + sha);
  }
  QCoro::Task<Result<std::optional<QString>>> FetchFromRemoteAsync(QString, std::optional<QString>,
                                                                   std::optional<QString>,
                                                                   CancellationToken) override {
    co_return std::optional<QString>();
  }
  QCoro::Task<Result<>> PushToRemoteAsync(QString, std::optional<QString>, std::optional<QString>,
                                          bool, CancellationToken) override {
    co_return {};
  }
  QCoro::Task<Result<QStringList>> MergeBranchAsync(QString, CancellationToken) override {
    co_return QStringList();
  }
  QCoro::Task<Result<std::optional<PendingMerge>>> BeginMergeAsync(QString,
                                                                   CancellationToken) override {
    co_return std::optional<PendingMerge>();
  }
  QCoro::Task<Result<ConflictFileContent>> GetMergeSidesAsync(QString, CancellationToken) override {
    co_return ConflictFileContent{};
  }
  QCoro::Task<Result<>> AbortMergeAsync(CancellationToken) override { co_return {}; }
  QCoro::Task<Result<>> ResolveConflictAsync(QString, bool, CancellationToken) override {
    co_return {};
  }
  QCoro::Task<Result<ConflictFileContent>> GetConflictContentAsync(QString,
                                                                   CancellationToken) override {
    co_return ConflictFileContent{};
  }
  QCoro::Task<Result<>> ResolveConflictWithContentAsync(QString, QString,
                                                        CancellationToken) override {
    co_return {};
  }
  QCoro::Task<Result<std::optional<QString>>> GetBranchTipShaAsync(QString,
                                                                   CancellationToken) override {
    co_return std::optional<QString>();
  }
  QCoro::Task<Result<std::vector<CommitFileChange>>> GetCommitChangesAsync(
      QString sha, CancellationToken) override {
    const auto found = changes.find(sha);
    if (found == changes.end()) {
      co_return Error{ErrorCode::GitService::GetCommitChanges, QStringLiteral("Commit not found")};
    }
    // Named first: g++ 12 can empty a value converted in the co_return itself.
    std::vector<CommitFileChange> value = found->second;
    co_return value;
  }

 private:
  QCoro::Task<Result<QStringList>> Move(QString call) {
    calls << call;
    if (gate) {
      TaskCompletionSource<> held = *gate;
      co_await held.Task();
    }
    if (move_error) co_return *move_error;
    co_return QStringList();
  }
};

// The history screen over the fake git service and a journal that was never loaded.
struct FakeHistoryScreen {
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<FakeGitService> git = std::make_shared<FakeGitService>();
  std::shared_ptr<JournalRepo> journal =
      std::make_shared<JournalRepo>(std::make_shared<DesktopFileSystem>(), bus);
  std::unique_ptr<HistoryViewModel> vm = std::make_unique<HistoryViewModel>(git, journal, bus);

  ~FakeHistoryScreen() {
    vm.reset();
    journal->Dispose();
  }
};

// Makes `count` commits in the repository at `folder` at once through git fast-import, one minute
// apart, each changing "main.journal"; answers whether git succeeded.
inline bool MakeCommits(const QString& folder, int count, int first_number = 1) {
  QByteArray stream;
  const qint64 start = 1767225600;  // 2026-01-01
  for (int i = 0; i < count; ++i) {
    const int number = first_number + i;
    const QByteArray content = "2026-01-01 commit " + QByteArray::number(number) +
                               "\n    Assets:Cash  1\n    Income:Gift\n";
    const QByteArray message = "Commit " + QByteArray::number(number);
    const QByteArray when = QByteArray::number(start + 60LL * number) + " +0000";
    stream += "commit refs/heads/main\n";
    stream += "author Tester <tester@example.invalid> " + when + "\n";
    stream += "committer Tester <tester@example.invalid> " + when + "\n";
    stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
    if (i == 0 && first_number > 1) stream += "from refs/heads/main^0\n";
    stream += "M 100644 inline main.journal\n";
    stream += "data " + QByteArray::number(content.size()) + "\n" + content + "\n";
  }
  const QString stream_path = QDir(folder).filePath(QStringLiteral(".git/fast-import-stream"));
  QFile file(stream_path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(stream);
  file.close();
  QProcess git;
  git.setWorkingDirectory(folder);
  git.setStandardInputFile(stream_path);
  git.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
  if (!git.waitForFinished(-1) || git.exitCode() != 0) return false;
  QFile::remove(stream_path);
  QProcess checkout;
  checkout.setWorkingDirectory(folder);
  checkout.start(QStringLiteral("git"), {QStringLiteral("reset"), QStringLiteral("-q"),
                                         QStringLiteral("--hard"), QStringLiteral("main")});
  return checkout.waitForFinished(-1) && checkout.exitCode() == 0;
}

}  // namespace quintavel::testing
