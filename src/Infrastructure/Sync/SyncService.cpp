#include "Infrastructure/Sync/SyncService.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <variant>

#include "Application/ValueObjects/SyncConfigIdGenerator.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Common/JsonWriter.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Sync/DesktopFileStoreSyncStrategy.h"
#include "Infrastructure/Sync/RemoteAddress.h"
#include "Infrastructure/Sync/RemotePathSafety.h"
#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/SettingsMerge.h"
#include "Infrastructure/Sync/StorableSyncConfig.h"

namespace quintavel {

namespace {

constexpr char16_t kConfigFileName[] = u"quintavel.json";
constexpr char16_t kMergeCommitMessage[] = u"Merge remote changes";

void Report(const std::shared_ptr<IProgress<SyncProgress>>& progress, const char* phase) {
  if (progress) progress->Report(SyncProgress{QString::fromLatin1(phase), std::nullopt, 0, 0});
}

QString TrimEndSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

// The configuration as it may be stored; one that was moved to the secret store already is
// unchanged by it.
SyncConfig Storable(const SyncConfig& config) {
  StorableSyncConfig storable = ToStorableSyncConfig(config);
  return storable.Refusal ? config : std::move(storable.Config);
}

constexpr char16_t kGitPrefix[] = u".git/";

void ReportFile(const std::shared_ptr<IProgress<SyncProgress>>& progress, const char* phase,
                QString file, int completed, int total) {
  if (progress) {
    progress->Report(SyncProgress{QString::fromLatin1(phase), std::move(file), completed, total});
  }
}

// The remote's kind as an id prefix: its record's type name without "SyncConfig", in lower case.
QString IdPrefix(const SyncConfig& config) {
  return std::visit(
      [](const auto& kind) -> QString {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, GitHubSyncConfig>) return QStringLiteral("github");
        if constexpr (std::is_same_v<Kind, GitLabSyncConfig>) return QStringLiteral("gitlab");
        if constexpr (std::is_same_v<Kind, GiteaSyncConfig>) return QStringLiteral("gitea");
        if constexpr (std::is_same_v<Kind, GenericGitSyncConfig>) {
          return QStringLiteral("genericgit");
        }
        if constexpr (std::is_same_v<Kind, S3SyncConfig>) return QStringLiteral("s3");
        if constexpr (std::is_same_v<Kind, WebDavSyncConfig>) return QStringLiteral("webdav");
        if constexpr (std::is_same_v<Kind, SftpSyncConfig>) return QStringLiteral("sftp");
        if constexpr (std::is_same_v<Kind, DropboxSyncConfig>) return QStringLiteral("dropbox");
      },
      config.Value());
}

SyncConfig WithId(const SyncConfig& config, const QString& id) {
  return std::visit(
      [&id](auto kind) -> SyncConfig {
        kind.Id = id;
        return kind;
      },
      config.Value());
}

// The place a remote names, whatever its id: its kind and its address, without credentials,
// trailing "/" or letter case where the address ignores it.
QString RemotePlace(const SyncConfig& config) {
  const auto trimmed = [](QString text) { return TrimEndSlashes(text.trimmed()); };
  return std::visit(
      [&](const auto& kind) -> QString {
        using Kind = std::decay_t<decltype(kind)>;
        QString place;
        if constexpr (std::is_same_v<Kind, GitHubSyncConfig>) {
          place = kind.Repo.Value.toLower();
        } else if constexpr (std::is_same_v<Kind, GitLabSyncConfig> ||
                             std::is_same_v<Kind, GiteaSyncConfig>) {
          place = trimmed(kind.Server.Value).toLower() + u'|' + kind.Repo.Value.toLower();
        } else if constexpr (std::is_same_v<Kind, GenericGitSyncConfig>) {
          place = trimmed(RemoteAddressWithoutCredentials(kind.RemoteUrl.Value));
        } else if constexpr (std::is_same_v<Kind, S3SyncConfig>) {
          place = trimmed(git::WithoutCredentials(kind.Endpoint.Value)).toLower() + u'|' +
                  kind.Bucket.Value + u'|' + trimmed(kind.Prefix.Value);
        } else if constexpr (std::is_same_v<Kind, WebDavSyncConfig>) {
          place =
              trimmed(git::WithoutCredentials(kind.Server.Value)) + u'|' + trimmed(kind.Path.Value);
        } else if constexpr (std::is_same_v<Kind, SftpSyncConfig>) {
          place = kind.Host.Value.trimmed().toLower() + u'|' + QString::number(kind.Port.Value) +
                  u'|' + trimmed(kind.Path.Value);
        } else if constexpr (std::is_same_v<Kind, DropboxSyncConfig>) {
          place = trimmed(kind.Path.Value).toLower();
        }
        return IdPrefix(config) + u':' + place;
      },
      config.Value());
}

bool SameRemote(const SyncConfig& a, const SyncConfig& b) {
  return RemotePlace(a) == RemotePlace(b);
}

// Deletes the temporary repository of a run when the run ends, however it ends.
class TempRepositoryGuard {
 public:
  TempRepositoryGuard(std::shared_ptr<IFileStoreSyncStrategy> strategy, QString url)
      : strategy_(std::move(strategy)), url_(std::move(url)) {}
  ~TempRepositoryGuard() { strategy_->Cleanup(url_); }
  TempRepositoryGuard(const TempRepositoryGuard&) = delete;
  TempRepositoryGuard& operator=(const TempRepositoryGuard&) = delete;

 private:
  std::shared_ptr<IFileStoreSyncStrategy> strategy_;
  QString url_;
};

}  // namespace

bool SyncService::IsExcludedPath(const QString& relative_path) {
  if (relative_path.compare(QStringLiteral(".git"), Qt::CaseInsensitive) == 0) return true;
  if (relative_path.size() > 4 &&
      relative_path.startsWith(QStringLiteral(".git"), Qt::CaseInsensitive) &&
      (relative_path[4] == u'/' || relative_path[4] == u'\\')) {
    return true;
  }
  QString name = relative_path;
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  if (cut >= 0) name = name.mid(cut + 1);
  return name == QStringLiteral(".DS_Store") || name == QStringLiteral("Thumbs.db") ||
         name == QStringLiteral("desktop.ini");
}

SyncService::SyncService(std::shared_ptr<ICredentialStore> secrets,
                         std::shared_ptr<SyncConfigRepo> config_repo,
                         std::shared_ptr<IGitService> git, std::shared_ptr<IFileSystem> files,
                         std::shared_ptr<ISyncRemoteFactory> remote_factory,
                         std::shared_ptr<ConflictAnalysisService> conflict_analysis,
                         std::shared_ptr<IFileStoreSyncStrategy> file_store)
    : secrets_(std::move(secrets)),
      config_repo_(std::move(config_repo)),
      git_(std::move(git)),
      files_(std::move(files)),
      remote_factory_(std::move(remote_factory)),
      conflict_analysis_(std::move(conflict_analysis)),
      file_store_(file_store ? std::move(file_store)
                             : std::make_shared<DesktopFileStoreSyncStrategy>()) {}

QCoro::Task<std::optional<Error>> SyncService::KeepSecretAsync(QString key, QString value,
                                                               CancellationToken cancel) {
  if (value.isEmpty()) co_return std::nullopt;
  // One stored already stays: the address may be an old copy.
  const std::optional<QString> stored = co_await secrets_->GetSecretAsync(key, cancel);
  if (stored && !stored->isEmpty()) co_return std::nullopt;
  const bool kept = co_await secrets_->SetSecretAsync(key, value, cancel);
  if (kept) co_return std::nullopt;
  co_return Error{ErrorCode::SyncConfigRepo::Save,
                  QStringLiteral("Could not keep the password or token written in the remote's "
                                 "address in the secret store. Enter it in the remote's own field "
                                 "instead.")};
}

QCoro::Task<SyncService::MovedCredential> SyncService::MoveAddressCredentialAsync(
    SyncConfig config, CancellationToken cancel) {
  StorableSyncConfig storable = ToStorableSyncConfig(config);
  if (storable.Refusal) co_return MovedCredential{config, std::move(storable.Refusal)};
  for (SecretToKeep& secret : storable.Secrets) {
    std::optional<Error> failure =
        co_await KeepSecretAsync(std::move(secret.Key), std::move(secret.Value), cancel);
    if (failure) co_return MovedCredential{std::move(storable.Config), std::move(failure)};
  }
  co_return MovedCredential{std::move(storable.Config), std::nullopt};
}

QCoro::Task<Result<>> SyncService::ConfigureRemotesAsync(std::vector<SyncConfig> remotes,
                                                         CancellationToken cancel) {
  std::vector<SyncConfig> stored;
  stored.reserve(remotes.size());
  for (const SyncConfig& remote : remotes) {
    MovedCredential moved = co_await MoveAddressCredentialAsync(remote, cancel);
    if (moved.Failure) co_return *moved.Failure;
    stored.push_back(Storable(moved.Config));
  }
  Result<Unit> saved = co_await config_repo_->SaveRemotesAsync(std::move(stored), cancel);
  if (!saved.IsOk()) co_return saved.Error();
  const QString message = QStringLiteral("Update sync settings");
  co_await git_->CommitAsync(message, cancel);
  co_return Result<>();
}

QCoro::Task<Result<>> SyncService::TestConnectionAsync(SyncConfig config,
                                                       CancellationToken cancel) {
  // As for a sync run: a credential typed into the address is kept in the secret store (the
  // remote never reads one from an address).
  MovedCredential moved = co_await MoveAddressCredentialAsync(config, cancel);
  if (moved.Failure) co_return *moved.Failure;
  config = std::move(moved.Config);
  const std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  Result<> initialized = co_await remote->InitializeAsync(config, cancel);
  if (!initialized.IsOk()) co_return NoteRefusedHostKey(*remote, initialized.Error());
  Result<> tested = co_await remote->TestConnectionAsync(cancel);
  if (!tested.IsOk()) co_return NoteRefusedHostKey(*remote, tested.Error());
  co_return tested;
}

Error SyncService::NoteRefusedHostKey(const ISyncRemote& remote, Error error) {
  const auto* sftp = dynamic_cast<const SftpRemote*>(&remote);
  if (!sftp) return error;
  const std::optional<SftpHostKey> key = sftp->LastRefusedHostKey();
  if (!key) return error;
  std::lock_guard lock(host_keys_mutex_);
  const QString where = key->Host + u':' + QString::number(key->Port);
  if (key->Changed) {
    refused_host_keys_.remove(where);
    error.Code = UntrustedHostKey::ChangedKeyCode();
  } else {
    refused_host_keys_.insert(where, *key);
    error.Code = UntrustedHostKey::UnknownKeyCode();
  }
  return error;
}

namespace {

// The server an SFTP configuration names, as its refused keys are filed.
std::optional<QString> SftpEndpoint(const SyncConfig& config) {
  const auto* sftp = config.As<SftpSyncConfig>();
  if (!sftp) return std::nullopt;
  const int port = sftp->Port.Value > 0 ? sftp->Port.Value : 22;
  return sftp->Host.Value.trimmed() + u':' + QString::number(port);
}

}  // namespace

std::optional<UntrustedHostKey> SyncService::UntrustedHostKeyFor(const SyncConfig& config) const {
  const std::optional<QString> where = SftpEndpoint(config);
  if (!where) return std::nullopt;
  std::lock_guard lock(host_keys_mutex_);
  const auto found = refused_host_keys_.constFind(*where);
  if (found == refused_host_keys_.constEnd()) return std::nullopt;
  return UntrustedHostKey{found->Host, found->Port, found->Fingerprint};
}

QCoro::Task<Result<>> SyncService::TrustHostKeyAsync(SyncConfig config, QString fingerprint,
                                                     CancellationToken /*cancel*/) {
  const std::optional<QString> where = SftpEndpoint(config);
  std::optional<SftpHostKey> key;
  if (where) {
    std::lock_guard lock(host_keys_mutex_);
    const auto found = refused_host_keys_.constFind(*where);
    if (found != refused_host_keys_.constEnd()) key = *found;
  }
  // Only the very key the user was shown, and never one that replaces a trusted key.
  if (!key || key->Changed || key->Fingerprint.isEmpty() || key->Fingerprint != fingerprint) {
    co_return Error{ErrorCode::Sftp::TestFailed,
                    QStringLiteral("This host key was not offered for trust; connect again to "
                                   "see the server's key.")};
  }
  const std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  const auto* sftp = dynamic_cast<const SftpRemote*>(remote.get());
  if (!sftp) {
    co_return Error{ErrorCode::Sftp::TestFailed, QStringLiteral("Not an SFTP remote")};
  }
  Result<> trusted = sftp->TrustHostKey(*key);
  if (trusted.IsOk()) {
    std::lock_guard lock(host_keys_mutex_);
    refused_host_keys_.remove(*where);
  }
  co_return trusted;
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncAsync(
    SyncConfig config, std::shared_ptr<IConflictResolver> resolver, ProgressSink progress,
    CancellationToken cancel) {
  // A credential typed into the address is used from the secret store like any token; the address
  // given to git and kept in files never holds it.
  MovedCredential moved = co_await MoveAddressCredentialAsync(config, cancel);
  if (moved.Failure) co_return *moved.Failure;
  config = std::move(moved.Config);
  // A folder synced for the first time gets its configuration file with this remote in it.
  const bool has_config_file = co_await config_repo_->ConfigFileExistsAsync(cancel);
  if (!has_config_file) {
    Result<std::vector<SyncConfig>> loaded = co_await config_repo_->LoadRemotesAsync(cancel);
    std::vector<SyncConfig> remotes = loaded.IsOk() ? loaded.Value() : std::vector<SyncConfig>();
    const QString id = config.Id();
    const bool listed = std::any_of(remotes.begin(), remotes.end(), [&id](const SyncConfig& r) {
      return !r.Id().isEmpty() && r.Id() == id;
    });
    if (!listed) remotes.push_back(Storable(config));
    co_await config_repo_->SaveRemotesAsync(std::move(remotes), cancel);
  }

  const std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  Result<> initialized = co_await remote->InitializeAsync(config, cancel);
  if (!initialized.IsOk()) co_return NoteRefusedHostKey(*remote, initialized.Error());
  Report(progress, "Preparing");
  Result<> ensured = co_await remote->EnsureRemoteExistsAsync(cancel);
  if (!ensured.IsOk()) co_return NoteRefusedHostKey(*remote, ensured.Error());

  if (config.IsGitBacked()) {
    Result<RemoteSyncResult> result =
        co_await SyncViaGitAsync(config, remote, resolver, progress, cancel);
    co_return result;
  }
  Result<RemoteSyncResult> result =
      co_await SyncViaFileStoreAsync(config, remote, resolver, progress, cancel);
  co_return result;
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncViaFileStoreAsync(
    SyncConfig config, std::shared_ptr<ISyncRemote> remote,
    std::shared_ptr<IConflictResolver> resolver, ProgressSink progress, CancellationToken cancel) {
  const std::optional<QString> journal_folder = config_repo_->GetJournalDirectory();
  if (!journal_folder)
    co_return Error{ErrorCode::Sync::NoJournal, QStringLiteral("No journal loaded")};
  const QString folder = *journal_folder;

  // One temporary repository at a time: a second run or a clone waits for this one.
  AsyncLock::Releaser held = co_await file_store_->RunLock().LockAsync(cancel);

  Report(progress, "Listing remote files");
  const QString root = QStringLiteral("/");
  Result<std::vector<SyncFileInfo>> listed = co_await remote->ListFilesAsync(root, cancel);
  if (!listed.IsOk()) co_return listed.Error();
  const std::vector<SyncFileInfo> listing = listed.Value();

  std::vector<SyncFileInfo> git_entries;
  QSet<QString> remote_paths;
  for (const SyncFileInfo& entry : listing) {
    remote_paths.insert(entry.RelativePath);
    if (entry.RelativePath.startsWith(QStringView(kGitPrefix))) git_entries.push_back(entry);
  }

  Result<QString> imported = co_await file_store_->ImportRemoteGitDataAsync(
      remote, std::move(git_entries), folder, progress, cancel);
  if (!imported.IsOk()) co_return imported.Error();
  const QString url = imported.Value();
  const TempRepositoryGuard cleanup(file_store_, url);

  Result<RemoteSyncResult> synced = co_await SyncViaGitCoreAsync(
      config, url, std::nullopt, std::nullopt, resolver, progress, cancel);
  if (!synced.IsOk()) co_return synced.Error();

  Report(progress, "Uploading git data");
  Result<> exported =
      co_await file_store_->ExportLocalGitDataAsync(remote, folder, remote_paths, progress, cancel);
  if (!exported.IsOk()) co_return exported.Error();

  Report(progress, "Uploading journal files");
  // A folder that cannot be listed must not make the store's journal files look deleted.
  const QString all_files = QStringLiteral("*");
  Result<QStringList> local_files = co_await files_->ListFilesAsync(folder, all_files, cancel);
  if (!local_files.IsOk()) co_return local_files.Error();
  std::vector<QString> journal_files;
  // "/x/books-old/a" is not in "/x/books": the name is matched up to its slash.
  const QString folder_prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  for (QString path : local_files.Value()) {
    if (path.startsWith(folder_prefix)) {
      path.remove(0, folder_prefix.size());
    } else {
      path = QDir(folder).relativeFilePath(path);
    }
    while (path.startsWith(u'/')) path.remove(0, 1);
    path.replace(u'\\', u'/');
    // Only what lies inside the folder is mirrored.
    if (path.isEmpty() || path.startsWith(QStringLiteral("../"))) continue;
    if (!IsExcludedPath(path)) journal_files.push_back(path);
  }
  QSet<QString> mirrored;
  for (const QString& path : journal_files) mirrored.insert(path.toCaseFolded());

  const int total = static_cast<int>(journal_files.size());
  const std::shared_ptr<IFileSystem> files = files_;
  std::function<QCoro::Task<Result<>>(QString)> upload =
      [files, remote, folder, cancel](QString path) -> QCoro::Task<Result<>> {
    Result<std::shared_ptr<QIODevice>> opened =
        co_await files->OpenReadAsync(folder + u'/' + path, cancel);
    if (!opened.IsOk()) co_return opened.Error();
    const std::shared_ptr<QIODevice> stream = opened.Value();
    Result<> uploaded = co_await remote->UploadAsync(path, stream, cancel);
    stream->close();
    co_return uploaded;
  };
  std::function<void(const QString&, int)> reported = [progress, total](const QString& path,
                                                                        int count) {
    ReportFile(progress, "Uploading", path, count, total);
  };
  Result<int> uploaded = co_await ForEachInParallelAsync<QString>(
      std::move(journal_files), std::move(upload), std::move(reported), cancel);
  if (!uploaded.IsOk()) co_return uploaded.Error();

  Result<QStringList> repository_files =
      co_await file_store_->ListLocalGitDataFilesAsync(folder, cancel);
  if (!repository_files.IsOk()) co_return repository_files.Error();
  QSet<QString> kept_git;
  for (const QString& inner : repository_files.Value()) {
    kept_git.insert(QString::fromUtf16(kGitPrefix) + inner);
  }
  std::vector<QString> stale;
  for (const SyncFileInfo& entry : listing) {
    const QString& path = entry.RelativePath;
    if (path.startsWith(QStringView(kGitPrefix))) {
      if (!kept_git.contains(path)) stale.push_back(path);
    } else if (!IsExcludedPath(path) && !mirrored.contains(path.toCaseFolded())) {
      stale.push_back(path);
    }
  }
  std::function<QCoro::Task<Result<>>(QString)> remove =
      [remote, cancel](QString path) -> QCoro::Task<Result<>> {
    co_await remote->DeleteAsync(path, cancel);
    co_return Result<>();  // a file that stays behind breaks nothing
  };
  std::function<void(const QString&, int)> no_report;
  co_await ForEachInParallelAsync<QString>(std::move(stale), std::move(remove),
                                           std::move(no_report), cancel);

  const int count = uploaded.Value();
  if (progress)
    progress->Report(SyncProgress{QStringLiteral("Complete"), std::nullopt, count, count});
  co_return RemoteSyncResult{.FilesUploaded = count};
}

QCoro::Task<Result<>> SyncService::CloneFromRemoteAsync(SyncConfig config, QString folder,
                                                        ProgressSink progress,
                                                        CancellationToken cancel) {
  // Downloads never mix with files already there (a shorter download would leave old bytes).
  if (QFileInfo(folder).exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot)) {
    co_return Error{ErrorCode::Clone::Code(QStringLiteral("NotEmpty")),
                    QStringLiteral("The folder for the clone must be empty: ") + folder};
  }

  MovedCredential moved = co_await MoveAddressCredentialAsync(config, cancel);
  if (moved.Failure) co_return *moved.Failure;
  config = std::move(moved.Config);
  const std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  Result<> initialized = co_await remote->InitializeAsync(config, cancel);
  if (!initialized.IsOk()) co_return NoteRefusedHostKey(*remote, initialized.Error());
  Result<> ensured = co_await remote->EnsureRemoteExistsAsync(cancel);
  if (!ensured.IsOk()) co_return NoteRefusedHostKey(*remote, ensured.Error());

  // One temporary repository at a time: a file-store sync waits for this clone.
  AsyncLock::Releaser held = co_await file_store_->RunLock().LockAsync(cancel);

  const QString root = QStringLiteral("/");
  Report(progress, "Listing remote files");
  Result<std::vector<SyncFileInfo>> listed = co_await remote->ListFilesAsync(root, cancel);
  if (!listed.IsOk()) co_return listed.Error();
  std::vector<SyncFileInfo> git_entries;
  std::vector<SyncFileInfo> journal_entries;
  for (const SyncFileInfo& entry : listed.Value()) {
    if (entry.RelativePath.startsWith(QStringView(kGitPrefix))) {
      git_entries.push_back(entry);
    } else if (!IsExcludedPath(entry.RelativePath)) {
      journal_entries.push_back(entry);
    }
  }
  if (git_entries.empty() && journal_entries.empty()) {
    co_return Error{ErrorCode::Clone::Empty, QStringLiteral("Remote has no files to clone")};
  }

  Result<int> downloaded =
      co_await DownloadJournalFilesAsync(remote, journal_entries, folder, progress, cancel);
  if (!downloaded.IsOk()) co_return downloaded.Error();

  if (!git_entries.empty()) {
    co_await git_->InitializeAsync(folder, cancel);
    Report(progress, "Downloading git history");
    Result<QString> imported = co_await file_store_->ImportRemoteGitDataAsync(
        remote, std::move(git_entries), folder, progress, cancel);
    if (!imported.IsOk()) co_return imported.Error();
    const TempRepositoryGuard cleanup(file_store_, imported.Value());
    Result<std::optional<QString>> fetched =
        co_await git_->FetchFromRemoteAsync(imported.Value(), std::nullopt, std::nullopt, cancel);
    if (!fetched.IsOk()) co_return fetched.Error();
    if (const std::optional<QString> branch = fetched.Value()) {
      Result<QStringList> merged = co_await git_->MergeBranchAsync(*branch, cancel);
      if (!merged.IsOk()) co_return merged.Error();
    }
  } else {
    const QString head_file = folder + QStringLiteral("/.git/HEAD");
    Result<bool> has_repository = co_await files_->FileExistsAsync(head_file, cancel);
    if (!has_repository.IsOk() || !has_repository.Value()) {
      Report(progress, "Initializing repository");
      Result<> prepared = co_await remote->InitializeClonedRepoAsync(folder, git_, cancel);
      if (!prepared.IsOk()) co_return prepared;
    }
    co_await git_->InitializeAsync(folder, cancel);
  }

  // The remote keeps the id it has in the cloned settings, the one every other device finds its
  // secrets and last-sync marker under; the secrets given for the clone move to that id. The
  // other remotes listed there stay.
  std::vector<SyncConfig> remotes = co_await ClonedRemotesAsync(folder, cancel);
  const auto same = std::find_if(remotes.begin(), remotes.end(), [&config](const SyncConfig& r) {
    return !r.Id().isEmpty() && SameRemote(r, config);
  });
  QString id = config.Id();
  if (same != remotes.end()) {
    id = same->Id();
    if (!config.Id().isEmpty() && config.Id() != id) {
      co_await CopySecretsAsync(config.Id(), id, cancel);
    }
  } else if (id.isEmpty()) {
    id = SyncConfigIdGenerator::Generate(IdPrefix(config));
  }
  Report(progress, "Saving sync settings");
  if (same != remotes.end()) {
    *same = Storable(WithId(config, id));
  } else {
    remotes.push_back(Storable(WithId(config, id)));
  }
  co_await config_repo_->SaveRemotesAsync(std::move(remotes), folder, cancel);
  const QString message = QStringLiteral("Save sync settings");
  co_await git_->CommitAsync(message, cancel);

  const int count = downloaded.Value();
  if (progress)
    progress->Report(SyncProgress{QStringLiteral("Complete"), std::nullopt, count, count});
  co_return Result<>();
}

QCoro::Task<std::vector<SyncConfig>> SyncService::ClonedRemotesAsync(QString folder,
                                                                     CancellationToken cancel) {
  const QString path = folder + u'/' + QString::fromUtf16(kConfigFileName);
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return std::vector<SyncConfig>{};
  Result<QString> text = co_await files_->ReadAllTextAsync(path, cancel);
  if (!text.IsOk()) co_return std::vector<SyncConfig>{};
  try {
    const std::optional<QuintavelConfig> stored =
        QuintavelConfigJsonContext::Deserialize(text.Value().toUtf8());
    if (stored && stored->Remotes) co_return *stored->Remotes;
  } catch (const JsonError&) {
    // A settings file the clone brought that does not read names no remotes, as a missing one;
    // the clone itself stands.
  }
  co_return std::vector<SyncConfig>{};
}

QCoro::Task<> SyncService::CopySecretsAsync(QString from, QString to, CancellationToken cancel) {
  using Key = QString (*)(QStringView);
  static constexpr Key kKeys[] = {
      &SyncCredentialKeys::Pat,
      &SyncCredentialKeys::S3AccessKey,
      &SyncCredentialKeys::S3SecretKey,
      &SyncCredentialKeys::WebDavUsername,
      &SyncCredentialKeys::WebDavPassword,
      &SyncCredentialKeys::SftpPassword,
      &SyncCredentialKeys::DropboxRefreshToken,
      &SyncCredentialKeys::DropboxAccessToken,
      &SyncCredentialKeys::DropboxAccessTokenExpiry,
      &SyncCredentialKeys::OAuthAccessToken,
      &SyncCredentialKeys::OAuthRefreshToken,
      &SyncCredentialKeys::OAuthAccessTokenExpiry,
  };
  for (const Key key : kKeys) {
    const std::optional<QString> secret = co_await secrets_->GetSecretAsync(key(from), cancel);
    if (!secret) continue;
    co_await secrets_->SetSecretAsync(key(to), *secret, cancel);
  }
}

QCoro::Task<Result<int>> SyncService::DownloadJournalFilesAsync(std::shared_ptr<ISyncRemote> remote,
                                                                std::vector<SyncFileInfo> entries,
                                                                QString folder,
                                                                ProgressSink progress,
                                                                CancellationToken cancel) {
  std::vector<QString> paths;
  for (const SyncFileInfo& entry : entries) {
    // A store's folder marker ("notes/") is no file.
    if (entry.RelativePath.endsWith(u'/')) continue;
    if (!LocalPathInside(folder, entry.RelativePath)) {
      co_return Error{ErrorCode::Clone::Code(QStringLiteral("UnsafePath")),
                      QStringLiteral("The remote holds a file name that is not a safe path: ") +
                          entry.RelativePath};
    }
    paths.push_back(entry.RelativePath);
  }
  const int total = static_cast<int>(paths.size());
  const std::shared_ptr<IFileSystem> files = files_;
  std::function<QCoro::Task<Result<>>(QString)> download =
      [files, remote, folder, cancel](QString path) -> QCoro::Task<Result<>> {
    Result<std::shared_ptr<QIODevice>> stream = co_await remote->DownloadAsync(path, cancel);
    if (!stream.IsOk()) co_return stream.Error();
    const QString target = *LocalPathInside(folder, path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    Result<std::shared_ptr<QIODevice>> opened = co_await files->OpenWriteAsync(target, cancel);
    if (!opened.IsOk()) co_return opened.Error();
    const std::shared_ptr<QIODevice> source = stream.Value();
    const std::shared_ptr<QIODevice> sink = opened.Value();
    const QByteArray bytes = source->readAll();
    const bool written = sink->write(bytes) == bytes.size();
    const QString problem = sink->errorString();
    source->close();
    sink->close();
    if (!written) {
      co_return Error{ErrorCode::FileSystem::OpenWrite,
                      QStringLiteral("Cannot write '%1': %2").arg(path, problem)};
    }
    co_return Result<>();
  };
  std::function<void(const QString&, int)> reported = [progress, total](const QString& path,
                                                                        int count) {
    ReportFile(progress, "Downloading", path, count, total);
  };
  Result<int> done = co_await ForEachInParallelAsync<QString>(std::move(paths), std::move(download),
                                                              std::move(reported), cancel);
  co_return done;
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncViaGitAsync(
    SyncConfig config, std::shared_ptr<ISyncRemote> remote,
    std::shared_ptr<IConflictResolver> resolver, ProgressSink progress, CancellationToken cancel) {
  const QString branch = git_->CurrentBranch().value_or(QString());
  if (branch.isEmpty()) {
    co_return Error{ErrorCode::Sync::NoBranch, QStringLiteral("No current branch detected")};
  }
  GitCredentials credentials = co_await BuildGitCredentialsAsync(config, cancel);
  // One credential choice for git and the forge's own requests: the token the initialised remote
  // settled on (a refreshed OAuth token, or the personal token after a refresh failed) and the
  // user name its probes send with that token.
  if (const auto* forge = dynamic_cast<const GitForgeRemoteBase*>(remote.get())) {
    credentials.Token = forge->AccessToken();
    credentials.UserName = forge->GetGitUsername();
  }
  co_await remote->PrepareForPushAsync(branch, cancel);
  Result<RemoteSyncResult> result =
      co_await SyncViaGitCoreAsync(config, credentials.Address, credentials.UserName,
                                   credentials.Token, resolver, progress, cancel);
  if (result.IsOk()) co_await remote->PostPushAsync(branch, cancel);
  co_return result;
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncViaGitCoreAsync(
    SyncConfig config, QString address, std::optional<QString> user_name,
    std::optional<QString> token, std::shared_ptr<IConflictResolver> resolver,
    ProgressSink progress, CancellationToken cancel) {
  const QString branch = git_->CurrentBranch().value_or(QString());
  if (branch.isEmpty()) {
    co_return Error{ErrorCode::Sync::NoBranch, QStringLiteral("No current branch detected")};
  }
  // A merge left behind by an earlier run that broke off.
  co_await git_->AbortMergeAsync(cancel);

  Report(progress, "Committing local changes");
  const QString pre_sync_message = QStringLiteral("Pre-sync commit");
  co_await git_->CommitAsync(pre_sync_message, cancel);

  Report(progress, "Fetching from remote");
  Result<std::optional<QString>> fetched =
      co_await git_->FetchFromRemoteAsync(address, user_name, token, cancel);
  if (!fetched.IsOk()) co_return fetched.Error();

  bool force = false;
  if (const std::optional<QString> fetched_branch = fetched.Value()) {
    const std::optional<QString> remote_tip = co_await ReadBranchTipAsync(*fetched_branch, cancel);
    const std::optional<QString> marker = co_await ReadMarkerAsync(config, cancel);
    if (remote_tip && marker && *remote_tip == *marker) {
      // Nobody pushed since this client's last sync: the local branch, rewritten or not,
      // replaces the remote one.
      force = true;
    } else {
      Result<> merged = co_await MergeAndResolveAsync(*fetched_branch, resolver, progress, cancel);
      if (!merged.IsOk()) co_return merged.Error();
    }
  }

  Report(progress, "Pushing to remote");
  Result<> pushed = co_await git_->PushToRemoteAsync(address, user_name, token, force, cancel);
  if (!pushed.IsOk()) co_return pushed.Error();

  const std::optional<QString> head = co_await ReadBranchTipAsync(branch, cancel);
  if (head) co_await WriteMarkerAsync(config, *head, cancel);
  co_return RemoteSyncResult{};
}

QCoro::Task<Result<>> SyncService::MergeAndResolveAsync(QString branch,
                                                        std::shared_ptr<IConflictResolver> resolver,
                                                        ProgressSink progress,
                                                        CancellationToken cancel) {
  Report(progress, "Merging remote changes");
  // Git merges lines, which can keep one record twice or join halves of two edits; journal
  // files are merged record by record instead, so the merge is left open for that.
  Result<std::optional<PendingMerge>> merged = co_await git_->BeginMergeAsync(branch, cancel);
  if (!merged.IsOk()) co_return merged.Error();
  if (!merged.Value()) co_return Result<>();

  std::exception_ptr error;
  Result<> resolved;
  try {
    resolved = co_await ResolveConflictsDetailedAsync(*merged.Value(), resolver, cancel);
  } catch (...) {
    error = std::current_exception();
  }
  if (error || !resolved.IsOk()) {
    // Back to the state before the merge; without the caller's token, which may be what ended
    // the resolution.
    co_await git_->AbortMergeAsync(CancellationToken());
    if (error) std::rethrow_exception(error);
  }
  co_return resolved;
}

namespace {

bool IsJournalPath(const QString& path) {
  return path.endsWith(QStringLiteral(".journal"), Qt::CaseInsensitive);
}

// The merged text of a journal file, or nothing when the file is to be gone. A merge that comes
// out as exactly one side's blocks takes that side's text as it is (its line ends, its blank
// lines), or its absence.
std::optional<QString> MergedJournalText(const FileConflictAnalysis& analysis,
                                         const std::vector<ConflictChoice>& choices,
                                         const ConflictFileContent& sides) {
  const QString text = ConflictAnalysisService::Reconstruct(analysis, choices);
  const QStringList blocks = ConflictAnalysisService::SplitIntoBlocks(text);
  for (const std::optional<QString>* side : {&sides.Ours, &sides.Theirs}) {
    if (ConflictAnalysisService::SplitIntoBlocks(*side) == blocks) return *side;
  }
  return text;
}

}  // namespace

QCoro::Task<Result<>> SyncService::ResolveConflictsDetailedAsync(
    PendingMerge merge, std::shared_ptr<IConflictResolver> resolver, CancellationToken cancel) {
  QStringList whole_files;
  for (const QString& path : merge.Conflicted) {
    if (path != QStringView(kConfigFileName) && !IsJournalPath(path)) whole_files.append(path);
  }
  // The journal folder's settings, merged by their parts when both sides changed them (also
  // where git's line merge found no conflict: its result need not be valid settings).
  const QString settings_path = QString::fromUtf16(kConfigFileName);
  std::optional<SettingsMerge> settings;
  if (merge.Conflicted.contains(settings_path) || merge.Changed.contains(settings_path)) {
    Result<ConflictFileContent> sides = co_await git_->GetMergeSidesAsync(settings_path, cancel);
    if (!sides.IsOk()) co_return sides.Error();
    const ConflictFileContent& content = sides.Value();
    const bool both_changed = content.Ours != content.Ancestor &&
                              content.Theirs != content.Ancestor && content.Ours != content.Theirs;
    if (both_changed) settings = SettingsMerge::Analyze(settings_path, content);
    // Settings a side cannot read are one choice of a whole version.
    if (!settings && merge.Conflicted.contains(settings_path)) whole_files.append(settings_path);
  }
  // Every journal file either side changed, taken together: a record one side moved into
  // another file is still the record the other side edited.
  QStringList journals;
  for (const QString& path : merge.Changed) {
    if (IsJournalPath(path) && !journals.contains(path)) journals.append(path);
  }
  for (const QString& path : merge.Conflicted) {
    if (IsJournalPath(path) && !journals.contains(path)) journals.append(path);
  }

  std::vector<JournalFileVersions> versions;
  versions.reserve(static_cast<std::size_t>(journals.size()));
  for (const QString& path : journals) {
    Result<ConflictFileContent> sides = co_await git_->GetMergeSidesAsync(path, cancel);
    if (!sides.IsOk()) co_return sides.Error();
    versions.push_back(JournalFileVersions{path, sides.Value()});
  }
  std::vector<FileConflictAnalysis> analyses = conflict_analysis_->AnalyzeJournals(versions);
  const std::size_t journal_count = analyses.size();
  for (const QString& path : whole_files) {
    Result<ConflictFileContent> content = co_await git_->GetConflictContentAsync(path, cancel);
    if (!content.IsOk()) co_return content.Error();
    analyses.push_back(
        ConflictAnalysisService::CreateFileLevelAnalysis(path, false, content.Value()));
  }
  const std::size_t settings_index = analyses.size();
  if (settings) analyses.push_back(settings->Analysis());

  // Every hunk keeps the local side unless the resolver chose otherwise; that includes the
  // files of a resolution that leaves some out, which would otherwise stay half-merged.
  std::vector<std::vector<ConflictChoice>> choices;
  std::vector<FileConflictAnalysis> shown;
  for (const FileConflictAnalysis& analysis : analyses) {
    choices.emplace_back(analysis.Hunks->size(), ConflictChoice::KeepLocal);
    if (!analysis.Hunks->empty()) shown.push_back(analysis);
  }
  if (!shown.empty() && resolver) {
    const std::vector<FileConflictResolution> resolutions =
        co_await resolver->ResolveDetailedAsync(std::move(shown), cancel);
    for (const FileConflictResolution& resolution : resolutions) {
      const auto found = std::find_if(
          analyses.begin(), analyses.end(),
          [&](const FileConflictAnalysis& a) { return a.RelativePath == resolution.RelativePath; });
      if (found == analyses.end()) {
        throw InvalidStateError(
            QStringLiteral("The conflict resolution names a file that is not in conflict: ") +
            resolution.RelativePath);
      }
      std::vector<ConflictChoice>& file_choices =
          choices[static_cast<std::size_t>(found - analyses.begin())];
      if (!resolution.HunkChoices) continue;
      if (resolution.HunkChoices->size() > file_choices.size()) {
        throw OutOfRangeError(
            QStringLiteral("The conflict resolution of %1 has more choices than hunks")
                .arg(resolution.RelativePath));
      }
      for (std::size_t i = 0; i < resolution.HunkChoices->size(); ++i) {
        file_choices[i] = (*resolution.HunkChoices)[i] == HunkChoice::KeepRemote
                              ? ConflictChoice::KeepRemote
                              : ConflictChoice::KeepLocal;
      }
    }
  }

  std::vector<std::optional<QString>> journal_texts;
  for (std::size_t i = 0; i < journal_count; ++i) {
    journal_texts.push_back(MergedJournalText(analyses[i], choices[i], versions[i].Content));
  }
  JournalMerge::KeepPostedAccountsDeclared(versions, journal_texts);

  for (std::size_t i = 0; i < analyses.size(); ++i) {
    const QString path = analyses[i].RelativePath;
    Result<> written;
    if (settings && i == settings_index) {
      written =
          co_await git_->ResolveConflictWithContentAsync(path, settings->Text(choices[i]), cancel);
    } else if (i >= journal_count) {
      // The chosen version exactly as committed: no text decoding (a binary file stays intact),
      // no added line break, and a side without the file deletes it.
      const bool take_remote = !choices[i].empty() && choices[i][0] == ConflictChoice::KeepRemote;
      written = co_await git_->ResolveConflictAsync(path, take_remote, cancel);
    } else {
      const ConflictFileContent& sides = versions[i].Content;
      const std::optional<QString>& text = journal_texts[i];
      if (text) {
        written = co_await git_->ResolveConflictWithContentAsync(path, *text, cancel);
      } else if (merge.Conflicted.contains(path)) {
        // Gone: the side that no longer has the file.
        written = co_await git_->ResolveConflictAsync(path, sides.Ours.has_value(), cancel);
      }
    }
    if (!written.IsOk()) co_return written;
  }
  const QString merge_message = QString::fromUtf16(kMergeCommitMessage);
  co_await git_->CommitAsync(merge_message, cancel);
  co_return Result<>();
}

QCoro::Task<SyncService::GitCredentials> SyncService::BuildGitCredentialsAsync(
    SyncConfig config, CancellationToken cancel) {
  const QString id = config.Id();
  QString token;
  bool oauth = false;
  if (!id.isEmpty()) {
    const QString key = SyncCredentialKeys::OAuthAccessToken(id);
    const std::optional<QString> access_token = co_await secrets_->GetSecretAsync(key, cancel);
    if (access_token && !access_token->isEmpty()) {
      token = *access_token;
      oauth = true;
    }
  }
  if (!oauth) {
    std::optional<QString> pat;
    if (!id.isEmpty()) {
      const QString key = SyncCredentialKeys::Pat(id);
      pat = co_await secrets_->GetSecretAsync(key, cancel);
    }
    if (!pat) {
      const QString legacy_key = QStringLiteral("sync_pat");
      pat = co_await secrets_->GetSecretAsync(legacy_key, cancel);
    }
    token = pat.value_or(QString());
  }

  GitCredentials credentials;
  credentials.Token = token;
  if (const auto* github = config.As<GitHubSyncConfig>()) {
    credentials.Address =
        TrimEndSlashes(github_site_url_) + u'/' + github->Repo.Value + QStringLiteral(".git");
    credentials.UserName = QStringLiteral("x-access-token");
  } else if (const auto* gitlab = config.As<GitLabSyncConfig>()) {
    const QString server = gitlab->Server.Value.trimmed().isEmpty()
                               ? QString::fromLatin1(kGitLabServerUrl)
                               : gitlab->Server.Value;
    credentials.Address =
        TrimEndSlashes(server) + u'/' + gitlab->Repo.Value + QStringLiteral(".git");
    credentials.UserName = oauth ? QStringLiteral("oauth2") : QStringLiteral("pat");
  } else if (const auto* gitea = config.As<GiteaSyncConfig>()) {
    credentials.Address =
        TrimEndSlashes(gitea->Server.Value) + u'/' + gitea->Repo.Value + QStringLiteral(".git");
    credentials.UserName = oauth ? QStringLiteral("oauth2") : QStringLiteral("x-access-token");
  } else if (const auto* git = config.As<GenericGitSyncConfig>()) {
    credentials.Address = git->RemoteUrl.Value;
    credentials.UserName = QStringLiteral("git");
  } else {
    throw InvalidStateError(QStringLiteral("Not a git forge config"));
  }
  co_return credentials;
}

std::optional<QString> SyncService::LastSyncMarkerPath(const SyncConfig& config) const {
  const std::optional<QString> folder = config_repo_->GetJournalDirectory();
  if (!folder) return std::nullopt;
  QString name = QString::fromLatin1(kLastSyncMarkerName);
  if (!config.Id().isEmpty()) {
    // The id comes from a shared configuration file: escaped, so that it can only ever name a
    // file inside ".git". Ids of our own making ("remote_1a2b3c") stay as they are.
    name += u'-' + QString::fromLatin1(QUrl::toPercentEncoding(config.Id()));
  }
  return *folder + QStringLiteral("/.git/") + name;
}

QCoro::Task<std::optional<QString>> SyncService::ReadMarkerAsync(SyncConfig config,
                                                                 CancellationToken cancel) {
  const std::optional<QString> path = LastSyncMarkerPath(config);
  if (!path) co_return std::nullopt;
  Result<bool> exists = co_await files_->FileExistsAsync(*path, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return std::nullopt;
  Result<QString> text = co_await files_->ReadAllTextAsync(*path, cancel);
  if (!text.IsOk()) co_return std::nullopt;
  const QString sha = text.Value().trimmed();
  if (sha.isEmpty()) co_return std::nullopt;
  co_return sha;
}

QCoro::Task<> SyncService::WriteMarkerAsync(SyncConfig config, QString sha,
                                            CancellationToken cancel) {
  const std::optional<QString> path = LastSyncMarkerPath(config);
  if (!path) co_return;
  co_await files_->WriteAllTextAsync(*path, sha, cancel);
}

QCoro::Task<std::optional<QString>> SyncService::ReadBranchTipAsync(QString branch,
                                                                    CancellationToken cancel) {
  Result<std::optional<QString>> tip = co_await git_->GetBranchTipShaAsync(branch, cancel);
  if (!tip.IsOk()) co_return std::nullopt;
  co_return tip.Value();
}

}  // namespace quintavel
