// A sync over a plain local bare remote (file://) after one edit of a generated 100k-record
// journal kept in year files: the sync engine's whole run (commit, fetch, push and the remote's
// own start), and the git command line's `git fetch` + `git push` of the same change in a copy,
// side by side in one run. Each iteration changes one line in the middle year file and commits
// it (untimed), then times the sync only. The folders are made in the working folder (run from
// the build folder) and removed at the end.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QHash>
#include <QUrl>
#include <memory>

#include "Application/ConfigService.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Common/Bus/LocalBus.h"
#include "GeneratedYearFolder.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "RunToEnd.h"

namespace quintavel {
namespace {

constexpr char kRemoteId[] = "bench_remote";

class Secrets final : public ICredentialStore {
 public:
  QHash<QString, QString> secrets;
  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    secrets.insert(key, value);
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    const auto found = secrets.constFind(key);
    if (found == secrets.constEnd()) co_return std::nullopt;
    const QString value = *found;
    co_return value;
  }
};

using bench::RunGit;

// A generated journal as a folder of year files beside an empty bare repository.
class SyncFolder : public bench::GeneratedYearFolder {
 public:
  explicit SyncFolder(int transactions)
      : GeneratedYearFolder(transactions, QStringLiteral("sync-bench")) {
    RunGit(Inside(QString()),
           {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
            QStringLiteral("-b"), QStringLiteral("main"), Bare()});
  }

  QString AppFolder() const { return Inside(QStringLiteral("app")); }
  QString Bare() const { return Inside(QStringLiteral("remote.git")); }
  QString TempFolder() const { return Inside(QStringLiteral("tmp")); }
};

void BM_SyncOneEditOverLocalBareRemote(benchmark::State& state) {
  const SyncFolder folder(static_cast<int>(state.range(0)));
  // The remote's own working folders go below the benchmark's folder.
  QDir().mkpath(folder.TempFolder());
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", folder.TempFolder().toUtf8());
  {
    auto bus = std::make_shared<LocalBus>();
    auto files = std::make_shared<DesktopFileSystem>();
    auto git =
        std::make_shared<GitService>(std::make_shared<SettingsService>(folder.AppFolder()), bus);
    auto secrets = std::make_shared<Secrets>();
    secrets->secrets.insert(QStringLiteral("sync_%1_pat").arg(kRemoteId), QStringLiteral("t"));
    const QString main_journal = folder.Journal() + QStringLiteral("/main.journal");
    auto config_repo =
        std::make_shared<SyncConfigRepo>([main_journal] { return main_journal; }, files);
    auto factory =
        std::make_shared<SyncRemoteFactory>(nullptr, secrets, std::make_shared<ConfigService>(bus));
    SyncService sync(secrets, config_repo, git, files, factory,
                     std::make_shared<ConflictAnalysisService>());
    const SyncConfig config = GenericGitSyncConfig{
        .Id = kRemoteId, .RemoteUrl = {QUrl::fromLocalFile(folder.Bare()).toString()}};
    if (!RunToEnd(git->InitializeAsync(folder.Journal())).IsOk()) {
      state.SkipWithError("initialize failed");
      return;
    }
    // The first sync publishes the whole history (untimed).
    Result<RemoteSyncResult> first = RunToEnd(sync.SyncAsync(config, nullptr, nullptr));
    if (!first.IsOk()) {
      state.SkipWithError(qUtf8Printable(first.Error().Message));
      return;
    }
    int serial = 0;
    for (auto _ : state) {
      state.PauseTiming();
      folder.Edit(++serial);
      if (!RunToEnd(git->CommitAsync(QStringLiteral("Edit %1").arg(serial))).IsOk()) {
        state.SkipWithError("commit failed");
        break;
      }
      state.ResumeTiming();
      const Result<RemoteSyncResult> synced = RunToEnd(sync.SyncAsync(config, nullptr, nullptr));
      if (!synced.IsOk()) {
        state.SkipWithError(qUtf8Printable(synced.Error().Message));
        break;
      }
    }
  }
  if (saved_tmpdir.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", saved_tmpdir);
  }
}
BENCHMARK(BM_SyncOneEditOverLocalBareRemote)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same change moved by the git command line: `git fetch`, then `git push`.
void BM_GitCommandLineFetchAndPushOneEdit(benchmark::State& state) {
  const SyncFolder folder(static_cast<int>(state.range(0)));
  const QString journal = folder.Journal();
  if (!RunGit(journal, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                        QStringLiteral("main")}) ||
      !RunGit(journal, {QStringLiteral("add"), QStringLiteral("-A")}) ||
      !RunGit(journal, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                        QStringLiteral("Start history")}) ||
      !RunGit(journal, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("sync"),
                        QUrl::fromLocalFile(folder.Bare()).toString()}) ||
      !RunGit(journal, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("sync"),
                        QStringLiteral("main")})) {
    state.SkipWithError("git setup failed");
    return;
  }
  int serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    folder.Edit(++serial);
    if (!RunGit(journal, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"),
                          QStringLiteral("Edit %1").arg(serial)})) {
      state.SkipWithError("git commit failed");
      break;
    }
    state.ResumeTiming();
    if (!RunGit(journal, {QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("sync")}) ||
        !RunGit(journal, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("sync"),
                          QStringLiteral("main")})) {
      state.SkipWithError("git fetch or push failed");
      break;
    }
  }
}
BENCHMARK(BM_GitCommandLineFetchAndPushOneEdit)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quintavel
