#include "Infrastructure/Sync/SyncService.h"

#include <QUrl>
#include <algorithm>
#include <exception>
#include <variant>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Sync/RemoteAddress.h"
#include "Infrastructure/Sync/UnavailableSyncRemote.h"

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

// The configuration as it may be stored: a password typed into a git address stays out of the
// journal folder's configuration (which is committed and pushed); the token in the secret store
// is what authenticates.
SyncConfig Storable(const SyncConfig& config) {
  if (const auto* git = config.As<GenericGitSyncConfig>()) {
    GenericGitSyncConfig copy = *git;
    copy.RemoteUrl.Value = RemoteAddressWithoutCredentials(copy.RemoteUrl.Value);
    return copy;
  }
  return config;
}

}  // namespace

SyncService::SyncService(std::shared_ptr<ICredentialStore> secrets,
                         std::shared_ptr<SyncConfigRepo> config_repo,
                         std::shared_ptr<IGitService> git, std::shared_ptr<IFileSystem> files,
                         std::shared_ptr<ISyncRemoteFactory> remote_factory,
                         std::shared_ptr<ConflictAnalysisService> conflict_analysis)
    : secrets_(std::move(secrets)),
      config_repo_(std::move(config_repo)),
      git_(std::move(git)),
      files_(std::move(files)),
      remote_factory_(std::move(remote_factory)),
      conflict_analysis_(std::move(conflict_analysis)) {}

QCoro::Task<SyncService::MovedCredential> SyncService::MoveAddressCredentialAsync(
    SyncConfig config, CancellationToken cancel) {
  const auto* git_config = config.As<GenericGitSyncConfig>();
  if (!git_config) co_return MovedCredential{config, std::nullopt};
  const git::AddressCredentials split = git::SplitCredentials(git_config->RemoteUrl.Value);
  if (!split.Token) co_return MovedCredential{config, std::nullopt};
  GenericGitSyncConfig plain = *git_config;
  plain.RemoteUrl.Value = split.Address;
  const QString key =
      config.Id().isEmpty() ? QStringLiteral("sync_pat") : SyncCredentialKeys::Pat(config.Id());
  const std::optional<QString> stored = co_await secrets_->GetSecretAsync(key, cancel);
  std::optional<Error> failure;
  if (!stored || stored->isEmpty()) {
    if (!co_await secrets_->SetSecretAsync(key, *split.Token, cancel)) {
      failure = Error{ErrorCode::SyncConfigRepo::Save,
                      QStringLiteral("Could not keep the token written in the address '%1' in "
                                     "the secret store. Enter it as the remote's token instead.")
                          .arg(split.Address)};
    }
  }
  co_return MovedCredential{SyncConfig(plain), std::move(failure)};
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
  config = (co_await MoveAddressCredentialAsync(config, cancel)).Config;
  const std::shared_ptr<ISyncRemote> remote = remote_factory_->Create(config);
  Result<> initialized = co_await remote->InitializeAsync(config, cancel);
  if (!initialized.IsOk()) co_return initialized;
  Result<> tested = co_await remote->TestConnectionAsync(cancel);
  co_return tested;
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncAsync(
    SyncConfig config, std::shared_ptr<IConflictResolver> resolver, ProgressSink progress,
    CancellationToken cancel) {
  // A credential typed into the address is used from the secret store like any token; the address
  // given to git and kept in files never holds it.
  config = (co_await MoveAddressCredentialAsync(config, cancel)).Config;
  // A folder synced for the first time gets its configuration file with this remote in it.
  if (!co_await config_repo_->ConfigFileExistsAsync(cancel)) {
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
  if (!initialized.IsOk()) co_return initialized.Error();
  Report(progress, "Preparing");
  Result<> ensured = co_await remote->EnsureRemoteExistsAsync(cancel);
  if (!ensured.IsOk()) co_return ensured.Error();

  if (config.IsGitBacked()) {
    Result<RemoteSyncResult> result =
        co_await SyncViaGitAsync(config, remote, resolver, progress, cancel);
    co_return result;
  }
  co_return Error{UnavailableSyncRemote::kNotAvailable,
                  QStringLiteral("File-store sync is not available in this version")};
}

QCoro::Task<Result<RemoteSyncResult>> SyncService::SyncViaGitAsync(
    SyncConfig config, std::shared_ptr<ISyncRemote> remote,
    std::shared_ptr<IConflictResolver> resolver, ProgressSink progress, CancellationToken cancel) {
  const QString branch = git_->CurrentBranch().value_or(QString());
  if (branch.isEmpty()) {
    co_return Error{ErrorCode::Sync::NoBranch, QStringLiteral("No current branch detected")};
  }
  const GitCredentials credentials = co_await BuildGitCredentialsAsync(config, cancel);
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

  if (const std::optional<QString> head = co_await ReadBranchTipAsync(branch, cancel)) {
    co_await WriteMarkerAsync(config, *head, cancel);
  }
  co_return RemoteSyncResult{true, 0, 0, std::nullopt};
}

QCoro::Task<Result<>> SyncService::MergeAndResolveAsync(QString branch,
                                                        std::shared_ptr<IConflictResolver> resolver,
                                                        ProgressSink progress,
                                                        CancellationToken cancel) {
  Report(progress, "Merging remote changes");
  Result<QStringList> merged = co_await git_->MergeBranchAsync(branch, cancel);
  if (!merged.IsOk()) co_return merged.Error();
  if (merged.Value().isEmpty()) co_return Result<>();

  std::exception_ptr error;
  Result<> resolved;
  try {
    resolved = co_await ResolveConflictsDetailedAsync(merged.Value(), resolver, cancel);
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

QCoro::Task<Result<>> SyncService::ResolveConflictsDetailedAsync(
    QStringList paths, std::shared_ptr<IConflictResolver> resolver, CancellationToken cancel) {
  QStringList collected;
  for (const QString& path : paths) {
    if (path == QStringView(kConfigFileName)) {
      // The journal folder's own settings: this machine's version wins without asking.
      Result<> kept = co_await git_->ResolveConflictAsync(path, false, cancel);
      if (!kept.IsOk()) co_return kept;
    } else {
      collected.append(path);
    }
  }
  const QString merge_message = QString::fromUtf16(kMergeCommitMessage);
  if (collected.isEmpty()) {
    co_await git_->CommitAsync(merge_message, cancel);
    co_return Result<>();
  }

  std::vector<FileConflictAnalysis> analyses;
  std::vector<bool> whole_file;  // analysed as one hunk, resolved with one side's exact bytes
  analyses.reserve(static_cast<std::size_t>(collected.size()));
  for (const QString& path : collected) {
    Result<ConflictFileContent> content = co_await git_->GetConflictContentAsync(path, cancel);
    if (!content.IsOk()) co_return content.Error();
    const bool is_journal = path.endsWith(QStringLiteral(".journal"), Qt::CaseInsensitive);
    // A journal created on both sides (the new year's file) has no ancestor: merged block by
    // block against an empty one, so that both sides' records are kept.
    const ConflictFileContent& sides = content.Value();
    const bool by_blocks =
        is_journal && (sides.Ancestor.has_value() || (sides.Ours && sides.Theirs));
    analyses.push_back(by_blocks ? conflict_analysis_->AnalyzeJournal(path, content.Value())
                                 : ConflictAnalysisService::CreateFileLevelAnalysis(
                                       path, is_journal, content.Value()));
    whole_file.push_back(!by_blocks);
  }

  // Every hunk keeps the local side unless the resolver chose otherwise; that includes the
  // files of a resolution that leaves some out, which would otherwise stay half-merged.
  std::vector<std::vector<ConflictChoice>> choices;
  for (const FileConflictAnalysis& analysis : analyses) {
    choices.emplace_back(analysis.Hunks->size(), ConflictChoice::KeepLocal);
  }
  const bool any_hunk =
      std::any_of(analyses.begin(), analyses.end(),
                  [](const FileConflictAnalysis& a) { return !a.Hunks->empty(); });
  if (any_hunk && resolver) {
    std::vector<FileConflictAnalysis> shown = analyses;
    const std::vector<FileConflictResolution> resolutions =
        co_await resolver->ResolveDetailedAsync(std::move(shown), cancel);
    for (const FileConflictResolution& resolution : resolutions) {
      const auto found = std::find_if(
          analyses.begin(), analyses.end(),
          [&](const FileConflictAnalysis& a) { return a.RelativePath == resolution.RelativePath; });
      if (found == analyses.end()) {
        throw InvalidOperationException(
            QStringLiteral("The conflict resolution names a file that is not in conflict: ") +
            resolution.RelativePath);
      }
      std::vector<ConflictChoice>& file_choices =
          choices[static_cast<std::size_t>(found - analyses.begin())];
      if (!resolution.HunkChoices) continue;
      if (resolution.HunkChoices->size() > file_choices.size()) {
        throw ArgumentOutOfRangeException(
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

  for (std::size_t i = 0; i < analyses.size(); ++i) {
    const QString path = analyses[i].RelativePath;
    Result<> written;
    if (whole_file[i]) {
      // The chosen version exactly as committed: no text decoding (a binary file stays intact),
      // no added line break, and a side without the file deletes it.
      const bool take_remote = !choices[i].empty() && choices[i][0] == ConflictChoice::KeepRemote;
      written = co_await git_->ResolveConflictAsync(path, take_remote, cancel);
    } else {
      const QString text = ConflictAnalysisService::Reconstruct(analyses[i], choices[i]);
      written = co_await git_->ResolveConflictWithContentAsync(path, text, cancel);
    }
    if (!written.IsOk()) co_return written;
  }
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
        QString::fromLatin1(kGitHubSiteUrl) + u'/' + github->Repo.Value + QStringLiteral(".git");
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
    throw InvalidOperationException(QStringLiteral("Not a git forge config"));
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
