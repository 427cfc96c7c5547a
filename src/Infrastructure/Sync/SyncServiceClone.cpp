// A journal folder cloned from a remote: its files and history downloaded, its settings kept
// under the id the other devices know the remote by.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <variant>

#include "Application/ValueObjects/SyncConfigIdGenerator.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Sync/RemoteAddress.h"
#include "Infrastructure/Sync/RemotePathSafety.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncServiceSupport.h"

namespace quintavel {

using sync_service::kConfigFileName;
using sync_service::kGitPrefix;
using sync_service::Report;
using sync_service::ReportFile;
using sync_service::Storable;
using sync_service::TempRepositoryGuard;
using sync_service::TrimEndSlashes;

namespace {

// The remote's kind as an id prefix: its record's type name without "SyncConfig", in lower case.
QString IdPrefix(const SyncConfig& config) {
  // The prefix serves twice: it seeds the id generated for a remote that has none, and it opens
  // the key that RemotePlace builds, so remotes of two different kinds never compare equal.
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
  // The visitor takes the held alternative by value, so the id is set on a copy and the caller's
  // configuration stays as it was.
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
  // White space goes first, since a slash followed by a blank would not be at the end of the text.
  const auto trimmed = [](QString text) { return TrimEndSlashes(text.trimmed()); };
  return std::visit(
      [&](const auto& kind) -> QString {
        using Kind = std::decay_t<decltype(kind)>;
        QString place;
        if constexpr (std::is_same_v<Kind, GitHubSyncConfig>) {
          // GitHub ignores letter case in owner and repository names, so "Me/Notes" and "me/notes"
          // both give "github:me/notes".
          place = kind.Repo.Value.toLower();
        } else if constexpr (std::is_same_v<Kind, GitLabSyncConfig> ||
                             std::is_same_v<Kind, GiteaSyncConfig>) {
          place = trimmed(kind.Server.Value).toLower() + u'|' + kind.Repo.Value.toLower();
        } else if constexpr (std::is_same_v<Kind, GenericGitSyncConfig>) {
          // Letter case is not folded here: a path on an arbitrary git server may depend on it.
          place = trimmed(RemoteAddressWithoutCredentials(kind.RemoteUrl.Value));
        } else if constexpr (std::is_same_v<Kind, S3SyncConfig>) {
          // The endpoint is folded to lower case but the bucket and prefix are not, because S3
          // object keys are case-sensitive. The "|" keeps neighbouring fields from running
          // together.
          place = trimmed(git::WithoutCredentials(kind.Endpoint.Value)).toLower() + u'|' +
                  kind.Bucket.Value + u'|' + trimmed(kind.Prefix.Value);
        } else if constexpr (std::is_same_v<Kind, WebDavSyncConfig>) {
          place =
              trimmed(git::WithoutCredentials(kind.Server.Value)) + u'|' + trimmed(kind.Path.Value);
        } else if constexpr (std::is_same_v<Kind, SftpSyncConfig>) {
          // The port is part of the place: host "Box", port 22 and path "/j/" give
          // "sftp:box|22|/j", which differs from the same host on port 2222.
          place = kind.Host.Value.trimmed().toLower() + u'|' + QString::number(kind.Port.Value) +
                  u'|' + trimmed(kind.Path.Value);
        } else if constexpr (std::is_same_v<Kind, DropboxSyncConfig>) {
          // Dropbox paths ignore letter case, so the whole path can be folded.
          place = trimmed(kind.Path.Value).toLower();
        }
        return IdPrefix(config) + u':' + place;
      },
      config.Value());
}

bool SameRemote(const SyncConfig& a, const SyncConfig& b) {
  return RemotePlace(a) == RemotePlace(b);
}
}  // namespace

// The order matters: journal files are downloaded first, then the repository is set up or its
// history fetched and merged, and then the settings are written and committed. Each step before
// the settings returns its error at once, so a failed download or fetch leaves the remote list
// unsaved.
QCoro::Task<Result<>> SyncService::CloneFromRemoteAsync(SyncConfig config, QString folder,
                                                        ProgressSink progress,
                                                        CancellationToken cancel) {
  // Downloads never mix with files already there (a shorter download would leave old bytes).
  if (QFileInfo(folder).exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot)) {
    // A missing folder and an empty one both pass. Hidden entries count, so a folder holding
    // nothing but ".git" is refused, before the remote is contacted.
    co_return Error{ErrorCode::Clone::Code(QStringLiteral("NotEmpty")),
                    QStringLiteral("The folder for the clone must be empty: ") + folder};
  }

  OpenedRemote opened = co_await OpenRemoteAsync(std::move(config), cancel);
  // Checked before Remote is used. The configuration taken over on the next line is the one
  // without the typed credential, and everything below, the saved settings included, must work
  // from it.
  if (opened.Failure) co_return *opened.Failure;
  config = std::move(opened.Config);
  const std::shared_ptr<ISyncRemote> remote = opened.Remote;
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
    // The git prefix has to be tested first: IsExcludedPath covers the ".git" folder too, so the
    // other order would drop the history. For example ".git/HEAD" goes to the git entries and
    // "notes/a.md" to the journal entries.
    if (entry.RelativePath.startsWith(QStringView(kGitPrefix))) {
      git_entries.push_back(entry);
    } else if (!IsExcludedPath(entry.RelativePath)) {
      journal_entries.push_back(entry);
    }
  }
  // Excluded files are in neither list, so a remote holding nothing else counts as empty too.
  if (git_entries.empty() && journal_entries.empty()) {
    co_return Error{ErrorCode::Clone::Empty, QStringLiteral("Remote has no files to clone")};
  }

  Result<int> downloaded =
      co_await DownloadJournalFilesAsync(remote, journal_entries, folder, progress, cancel);
  if (!downloaded.IsOk()) co_return downloaded.Error();

  if (!git_entries.empty()) {
    // The fetch, merge and commit calls below name no folder, so the folder's repository has to be
    // initialised before them.
    co_await git_->InitializeAsync(folder, cancel);
    Report(progress, "Downloading git history");
    Result<QString> imported = co_await file_store_->ImportRemoteGitDataAsync(
        remote, std::move(git_entries), folder, progress, cancel);
    if (!imported.IsOk()) co_return imported.Error();
    // The guard lives to the end of this block, error returns included, so the fetch from the
    // temporary repository must stay inside it. It is destroyed before `held`, while the run lock
    // is still taken.
    const TempRepositoryGuard cleanup(file_store_, imported.Value());
    Result<std::optional<QString>> fetched =
        co_await git_->FetchFromRemoteAsync(imported.Value(), std::nullopt, std::nullopt, cancel);
    if (!fetched.IsOk()) co_return fetched.Error();
    // History without a branch leaves nothing to merge, and the clone carries on with the
    // downloaded files.
    if (const std::optional<QString> branch = fetched.Value()) {
      Result<QStringList> merged = co_await git_->MergeBranchAsync(*branch, cancel);
      if (!merged.IsOk()) co_return merged.Error();
    }
  } else {
    // No git data was listed, so the remote prepares the repository itself unless the folder
    // already has one. A failed existence check is treated like a missing HEAD.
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
  // Entries without an id are passed over, as there would be no id to take from them. The first
  // match wins.
  const auto same = std::find_if(remotes.begin(), remotes.end(), [&config](const SyncConfig& r) {
    return !r.Id().isEmpty() && SameRemote(r, config);
  });
  QString id = config.Id();
  if (same != remotes.end()) {
    // Example: the clone was given id "b" and the cloned settings list the same place as "a". The
    // id becomes "a" and the secrets under "b" are copied there. Nothing is copied when the ids
    // agree or the clone had none.
    id = same->Id();
    if (!config.Id().isEmpty() && config.Id() != id) {
      co_await CopySecretsAsync(config.Id(), id, cancel);
    }
  } else if (id.isEmpty()) {
    // Reached when the settings do not list this remote and the caller gave no id; an id the
    // caller did give is kept.
    id = SyncConfigIdGenerator::Generate(IdPrefix(config));
  }
  Report(progress, "Saving sync settings");
  // `same` points into `remotes`, so the list must not grow between the search and this
  // assignment. The push_back is in the branch that no longer needs the iterator.
  if (same != remotes.end()) {
    *same = Storable(WithId(config, id));
  } else {
    remotes.push_back(Storable(WithId(config, id)));
  }
  co_await config_repo_->SaveRemotesAsync(std::move(remotes), folder, cancel);
  const QString message = QStringLiteral("Save sync settings");
  // Comes after the save, so that the commit can pick up the settings file.
  co_await git_->CommitAsync(message, cancel);

  // Counts journal files, not the git data, so it is 0 for a remote that holds history alone.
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
  // Only a JSON error is swallowed; any other exception, such as a cancellation, goes on to the
  // caller.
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
  // A new kind of secret has to be added to this table, or it will not follow a remote to its new
  // id.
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
  // Every key is tried whatever the remote's kind, and absent ones are skipped. The secrets under
  // `from` stay in place, and those under `to` are written without checking for an existing one,
  // unlike KeepSecretAsync.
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
  // All names are checked before the first download starts, so one unsafe path stops the clone
  // with no journal file written.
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
  // Taken before `paths` is moved away below. Folder markers are already out: "notes/",
  // "notes/a.md" and "b.md" give 2.
  const int total = static_cast<int>(paths.size());
  const std::shared_ptr<IFileSystem> files = files_;
  // The captures belong to the lambda object, not to the coroutine it starts, so that object must
  // outlive each download. ForEachInParallelAsync keeps it in the run state its workers share.
  // `path` is taken by value so that it lives in the coroutine itself.
  std::function<QCoro::Task<Result<>>(QString)> download =
      [files, remote, folder, cancel](QString path) -> QCoro::Task<Result<>> {
    Result<std::shared_ptr<QIODevice>> stream = co_await remote->DownloadAsync(path, cancel);
    if (!stream.IsOk()) co_return stream.Error();
    // Dereferencing is sound because the loop above let through only paths for which the same call
    // gave a value.
    const QString target = *LocalPathInside(folder, path);
    // Parent folders must exist before the file is opened for writing.
    QDir().mkpath(QFileInfo(target).absolutePath());
    Result<std::shared_ptr<QIODevice>> opened = co_await files->OpenWriteAsync(target, cancel);
    if (!opened.IsOk()) co_return opened.Error();
    const std::shared_ptr<QIODevice> source = stream.Value();
    const std::shared_ptr<QIODevice> sink = opened.Value();
    // The whole file is held in memory, and up to kMaxParallelTransfers files can be at once.
    const QByteArray bytes = source->readAll();
    // A short write counts as a failure as well: 7 of 10 bytes, or -1, both end in the error
    // below.
    const bool written = sink->write(bytes) == bytes.size();
    // Read before the close, because closing a QIODevice resets its error string.
    const QString problem = sink->errorString();
    source->close();
    sink->close();
    if (!written) {
      co_return Error{ErrorCode::FileSystem::OpenWrite,
                      QStringLiteral("Cannot write '%1': %2").arg(path, problem)};
    }
    co_return Result<>();
  };
  // `count` is the number finished so far, not the position in the list, since parallel downloads
  // complete in any order.
  std::function<void(const QString&, int)> reported = [progress, total](const QString& path,
                                                                        int count) {
    ReportFile(progress, "Downloading", path, count, total);
  };
  // The first failed download becomes the answer, and files not yet started are skipped. On
  // success the number equals `total`.
  Result<int> done = co_await ForEachInParallelAsync<QString>(std::move(paths), std::move(download),
                                                              std::move(reported), cancel);
  co_return done;
}

}  // namespace quintavel
