#include "Infrastructure/Sync/SyncService.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Sync/DesktopFileStoreSyncStrategy.h"
#include "Infrastructure/Sync/Remotes/GitForgeRemoteBase.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/StorableSyncConfig.h"
#include "Infrastructure/Sync/SyncServiceSupport.h"

namespace quintavel {

using sync_service::kConfigFileName;
using sync_service::Report;
using sync_service::Storable;
using sync_service::TrimEndSlashes;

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
  OpenedRemote opened = co_await OpenRemoteAsync(std::move(config), cancel);
  if (opened.Failure) co_return *opened.Failure;
  const std::shared_ptr<ISyncRemote> remote = opened.Remote;
  Result<> tested = co_await remote->TestConnectionAsync(cancel);
  if (!tested.IsOk()) co_return NoteRefusedHostKey(*remote, tested.Error());
  co_return tested;
}

QCoro::Task<SyncService::OpenedRemote> SyncService::OpenRemoteAsync(SyncConfig config,
                                                                    CancellationToken cancel) {
  MovedCredential moved = co_await MoveAddressCredentialAsync(config, cancel);
  if (moved.Failure) co_return OpenedRemote{std::move(moved.Config), nullptr, moved.Failure};
  config = std::move(moved.Config);
  std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  Result<> initialized = co_await remote->InitializeAsync(config, cancel);
  std::optional<Error> failure;
  if (!initialized.IsOk()) failure = NoteRefusedHostKey(*remote, initialized.Error());
  co_return OpenedRemote{std::move(config), std::move(remote), std::move(failure)};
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
  // A folder from elsewhere may hold a link here that leads out of the repository folder: it is
  // replaced, never written through (that would overwrite the linked file with the marker).
  const QFileInfo marker(*path);
  if (marker.isSymLink() && !ResolvesInside(*path, marker.absolutePath())) QFile::remove(*path);
  co_await files_->WriteAllTextAsync(*path, sha, cancel);
}

QCoro::Task<std::optional<QString>> SyncService::ReadBranchTipAsync(QString branch,
                                                                    CancellationToken cancel) {
  Result<std::optional<QString>> tip = co_await git_->GetBranchTipShaAsync(branch, cancel);
  if (!tip.IsOk()) co_return std::nullopt;
  co_return tip.Value();
}

}  // namespace quintavel
