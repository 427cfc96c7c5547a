/*
 * Keeps files on a plain git server by way of a temporary working clone, using libgit2.
 * InitializeAsync must run first, as it sets the address, the token and the clone's folder. The
 * clone is made by the first call that lists, downloads, uploads or deletes, and is then reused;
 * changes are written to its files, committed and pushed to "main". The blocking work runs on a
 * pool and holds the shared state rather than the remote, and a mutex lets one file operation at a
 * time use the clone. Connection checks leave the clone alone.
 */
#include "Infrastructure/Sync/Remotes/GenericGitRemote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <ctime>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Git/GitTransferStream.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"
#include "Infrastructure/Sync/RemoteAddress.h"

namespace quintavel {

using git::Check;

namespace {

constexpr char kOrigin[] = "origin";
constexpr char kMainBranch[] = "refs/heads/main";

using RepositoryPtr = git::Owned<git_repository, git_repository_free>;

// The first 8 hexadecimal digits of a new random GUID: the name of a run's own folder.
QString RandomFolderName() { return QUuid::createUuid().toString(QUuid::Id128).left(8); }

using git::TransferCredentials;

constexpr char kRefusedToken[] = "Authentication failed. Check the URL and token.";

// Bridges libgit2's C callback to the credentials object. The payload must point to a
// TransferCredentials; a transfer with another payload needs its own callback, as in
// CommitAndPush.
int AcquireCredentials(git_credential** out, const char* url, const char* /*username_from_url*/,
                       unsigned int /*allowed_types*/, void* payload) {
  return static_cast<TransferCredentials*>(payload)->Acquire(out, url);
}

// Callbacks of every transfer: the credentials and the certificate check.
git_remote_callbacks Callbacks(TransferCredentials* credentials) {
  // Only the bare pointer to the credentials is stored, so the object must outlive the transfer
  // that uses these callbacks.
  git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
  callbacks.credentials = &AcquireCredentials;
  callbacks.certificate_check = &NativeLibGit2Loader::CertificateCheckCallback;
  callbacks.payload = credentials;
  return callbacks;
}

// Refuses before any connection is made when there is a token that must not be sent to this
// address. An empty token passes without that check.
TransferCredentials CredentialsFor(const QString& url, const QString& token) {
  if (!token.isEmpty() && !git::MaySendToken(url)) throw Exception(git::TokenRefusedMessage(url));
  return TransferCredentials(QByteArray(GenericGitRemote::kUserName), token.toUtf8(),
                             kRefusedToken);
}

// Opens exactly this folder. Without the no-search flag libgit2 would go up through the parent
// folders and might open a repository that merely encloses it.
RepositoryPtr OpenRepository(const QString& folder) {
  git_repository* repository = nullptr;
  Check(git_repository_open_ext(&repository, folder.toUtf8().constData(),
                                GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr));
  return RepositoryPtr(repository);
}

git::IndexPtr OpenIndex(git_repository* repository) {
  git_index* index = nullptr;
  Check(git_repository_index(&index, repository));
  return git::IndexPtr(index);
}

// The full path of `relative` inside `folder`; a path that leads outside it is refused.
QString PathInside(const QString& folder, const QString& relative) {
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString full = QDir::cleanPath(root + u'/' + relative);
  // Comparing with a slash at the end keeps "/tmp/ab" from counting as inside "/tmp/a". Below
  // "/tmp/a", the path "x/../../b" cleans to "/tmp/b" and is refused, and so is ".", which cleans
  // to the folder itself.
  if (relative.isEmpty() || QDir::isAbsolutePath(relative) || !full.startsWith(root + u'/')) {
    throw BadArgumentError(
        QStringLiteral("Path '%1' is outside the remote's folder").arg(relative));
  }
  return full;
}

// Whether the server's repository has the branch "main". Connecting first tells an unreachable
// server or refused credentials (a failure) apart from a reachable repository without "main".
bool RemoteHasMain(const QString& url, const QString& token) {
  TransferCredentials credentials = CredentialsFor(url, token);
  git_remote* raw_remote = nullptr;
  // A detached remote needs no repository on disk, so this question can be asked before a clone
  // exists.
  Check(git_remote_create_detached(&raw_remote, url.toUtf8().constData()));
  git::RemotePtr remote(raw_remote);
  git_remote_callbacks callbacks = Callbacks(&credentials);
  git_proxy_options proxy = GIT_PROXY_OPTIONS_INIT;
  proxy.type = GIT_PROXY_AUTO;
  Check(git_remote_connect(remote.get(), GIT_DIRECTION_FETCH, &callbacks, &proxy, nullptr));
  const git_remote_head** heads = nullptr;
  size_t count = 0;
  // The list belongs to the remote and is not freed here. An empty repository lists no branch,
  // which gives false and not an error.
  Check(git_remote_ls(&heads, &count, remote.get()));
  bool found = false;
  for (size_t i = 0; i < count; ++i) {
    // Full reference names are compared, so "refs/heads/mainline" or a tag called "main" does not
    // match.
    if (heads[i]->name && qstrcmp(heads[i]->name, kMainBranch) == 0) found = true;
  }
  git_remote_disconnect(remote.get());
  return found;
}

}  // namespace

GenericGitRemote::State::~State() {
  // Jobs on the pool hold a reference to this state, so the folder goes only after the last of
  // them has ended. The check for an empty name is vital: QDir takes an empty path as the current
  // directory, which would then be deleted.
  if (!clone_folder.isEmpty()) QDir(clone_folder).removeRecursively();
}

GenericGitRemote::GenericGitRemote(std::shared_ptr<ICredentialStore> secrets)
    : secrets_(std::move(secrets)) {
  // The library has to be loaded before the other methods make their first libgit2 call.
  NativeLibGit2Loader::EnsureLoaded();
}

// Takes over the address and the token and prepares an empty folder for the clone. The server is
// not contacted, so a wrong address or token shows only in a later call.
QCoro::Task<Result<>> GenericGitRemote::InitializeAsync(SyncConfig config,
                                                        CancellationToken cancel) {
  if (const auto* git_config = config.As<GenericGitSyncConfig>()) {
    // A password written into the address is never used (the token is) and must not end up in
    // the working clone's configuration.
    state_->remote_url = RemoteAddressWithoutCredentials(git_config->RemoteUrl.Value);
  }
  const QString id = config.Id();
  std::optional<QString> token;
  if (!id.isEmpty()) {
    const QString key = SyncCredentialKeys::Pat(id);
    token = co_await secrets_->GetSecretAsync(key, cancel);
  }
  // A token stored under the remote's own key wins; the shared key "sync_pat" is the fallback,
  // also when the stored token is empty.
  if (!token || token->isEmpty()) {
    const QString legacy_key = QStringLiteral("sync_pat");
    token = co_await secrets_->GetSecretAsync(legacy_key, cancel);
  }
  if (!token || token->isEmpty()) {
    co_return Error{ErrorCode::Sync::NoToken,
                    QStringLiteral("No personal access token configured")};
  }
  state_->token = *token;

  // Gives a folder such as quintavel-sync/1a2b3c4d below the temporary directory, so that parallel
  // runs do not share a clone.
  const QString folder =
      QDir(QDir::tempPath()).filePath(QStringLiteral("quintavel-sync/") + RandomFolderName());
  // The folder exists from here on but holds no repository, and EnsureCloned looks for the
  // repository, not the folder.
  if (!QDir().mkpath(folder)) {
    co_return Error{ErrorCode::Git::EnsureRemote,
                    QStringLiteral("Cannot create the folder '%1'").arg(folder)};
  }
  {
    // A second initialisation starts a new clone; the previous one is of no further use.
    std::lock_guard lock(state_->mutex);
    if (!state_->clone_folder.isEmpty()) QDir(state_->clone_folder).removeRecursively();
    state_->clone_folder = folder;
  }
  clone_folder_ = folder;
  co_return Result<>();
}

// Tries a real fetch into a throwaway bare repository, which proves address, token and read access
// together. It uses a folder of its own and never touches the working clone.
QCoro::Task<Result<>> GenericGitRemote::TestConnectionAsync(CancellationToken cancel) {
  // The job gets its own reference to the state, so it does not depend on the remote object still
  // being there.
  const std::shared_ptr<State> state = state_;
  const std::stop_token stop = cancel.StopToken();
  std::function<Result<>()> work = [state, stop]() -> Result<> {
    const git::ScopedTransferLimits limits(git::TransferStallTimeout(), stop);
    const QString url = state->remote_url;
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("quintavel-test-") + RandomFolderName());
    Result<> outcome;
    try {
      // Declared before the remote and therefore destroyed after it, since the callbacks point to
      // this object.
      TransferCredentials credentials = CredentialsFor(url, state->token);
      git_repository* raw_repository = nullptr;
      Check(git_repository_init(&raw_repository, folder.toUtf8().constData(), 1));
      RepositoryPtr repository(raw_repository);
      git_remote* raw_remote = nullptr;
      Check(git_remote_create(&raw_remote, repository.get(), kOrigin, url.toUtf8().constData()));
      git::RemotePtr remote(raw_remote);
      git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
      options.callbacks = Callbacks(&credentials);
      options.proxy_opts.type = GIT_PROXY_AUTO;
      // With no refspecs given, the fetch uses those that git_remote_create set up, which cover
      // all branches.
      Check(git_remote_fetch(remote.get(), nullptr, &options, nullptr));
    } catch (const std::exception& exception) {
      QString message = ExceptionMessage(exception);
      // An exception without a usable text would leave the user with an empty message, so a
      // general one naming the address takes its place.
      if (message.trimmed().isEmpty()) {
        message = QStringLiteral("Could not connect to '%1'. Check the URL and token.").arg(url);
      }
      outcome = Error{ErrorCode::Git::TestFailed, message};
    }
    // Reached after success and failure alike. The repository and the remote were closed at the
    // end of the try block, which matters on Windows, where open files cannot be deleted.
    QDir(folder).removeRecursively();
    return outcome;
  };
  Result<> tested = co_await RunOnPoolAsync(ErrorCode::Git::TestFailed, std::move(work));
  // A test the caller cancelled ends as a cancellation, not as a failure to show.
  cancel.ThrowIfCancellationRequested();
  co_return tested;
}

// Makes the working clone unless it is there already; an existing one is used as it is, without a
// new fetch. The callers hold the state's mutex, without which two jobs could create the clone at
// once.
void GenericGitRemote::EnsureCloned(State& state) {
  git_repository* existing = nullptr;
  if (git_repository_open_ext(&existing, state.clone_folder.toUtf8().constData(),
                              GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0) {
    git_repository_free(existing);
    return;
  }
  const QByteArray folder = state.clone_folder.toUtf8();
  const QByteArray url = state.remote_url.toUtf8();
  // Only the branch the sync pushes is fetched and checked out: a server's HEAD may name
  // another one ("master" in a repository made by `git init --bare`), which a whole clone would
  // try to check out.
  const bool has_main = RemoteHasMain(state.remote_url, state.token);
  git_repository_init_options init = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  // Creates the folder if needed; it is gone after a failed attempt, which removes it below.
  init.flags = GIT_REPOSITORY_INIT_MKPATH;
  // HEAD then names "main" even before a commit exists, so the first commit made through HEAD
  // creates the branch that CommitAndPush pushes.
  init.initial_head = "main";
  git_repository* raw_repository = nullptr;
  Check(git_repository_init_ext(&raw_repository, folder.constData(), &init));
  RepositoryPtr repository(raw_repository);
  git_remote* raw_remote = nullptr;
  Check(git_remote_create(&raw_remote, repository.get(), kOrigin, url.constData()));
  git::RemotePtr remote(raw_remote);
  if (!has_main) return;  // a reachable repository without "main" (an empty one)
  try {
    FetchAndCheckOutMain(repository.get(), remote.get(), state);
  } catch (...) {
    // No half-made clone stays behind to pass for an empty one on the next call.
    remote.reset();
    // Both handles are closed before the folder is removed, as open files could block the
    // deletion.
    repository.reset();
    QDir(state.clone_folder).removeRecursively();
    throw;
  }
}

// Fills a freshly made repository: fetch the branch, point the local "main" at its tip, then write
// index and files. Any failure throws, and EnsureCloned discards the folder.
void GenericGitRemote::FetchAndCheckOutMain(git_repository* repository, git_remote* remote,
                                            State& state) {
  TransferCredentials credentials = CredentialsFor(state.remote_url, state.token);
  git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
  options.callbacks = Callbacks(&credentials);
  options.proxy_opts.type = GIT_PROXY_AUTO;
  // Maps the server's "main" to the tracking reference read below; the plus sign lets it move even
  // when the history was rewritten. The text is a writable array because git_strarray takes
  // non-const pointers.
  char refspec[] = "+refs/heads/main:refs/remotes/origin/main";
  char* refspecs[] = {refspec};
  const git_strarray specs{refspecs, 1};
  const QString what = QStringLiteral("Fetching the branch \"main\" of '%1'").arg(state.remote_url);
  Check(git_remote_fetch(remote, &specs, &options, nullptr), what);
  git_oid tip;
  Check(git_reference_name_to_id(&tip, repository, "refs/remotes/origin/main"), what);
  git_commit* raw_commit = nullptr;
  Check(git_commit_lookup(&raw_commit, repository, &tip), what);
  git::CommitPtr commit(raw_commit);
  git_reference* branch = nullptr;
  // HEAD already names this branch, so creating it is enough to make the fetched commit the
  // current one. The 1 allows an existing branch to be replaced.
  Check(git_reference_create(&branch, repository, kMainBranch, &tip, 1, "clone: main"));
  git_reference_free(branch);
  git_checkout_options checkout = GIT_CHECKOUT_OPTIONS_INIT;
  checkout.checkout_strategy = GIT_CHECKOUT_FORCE;
  // The checkout writes the index as well as the files. Both are needed: ListFilesAsync reads the
  // index, DownloadAsync the files. A commit may be passed as a git_object, and libgit2 finds its
  // tree.
  Check(git_checkout_tree(repository, reinterpret_cast<const git_object*>(commit.get()), &checkout),
        QStringLiteral("Checking out the branch \"main\""));
}

// Lists from the clone's index, so once the clone exists no network is used. Paths come back
// relative to the repository, not to the given folder.
QCoro::Task<Result<std::vector<SyncFileInfo>>> GenericGitRemote::ListFilesAsync(
    QString folder, CancellationToken /*cancel*/) {
  const std::shared_ptr<State> state = state_;
  std::function<Result<std::vector<SyncFileInfo>>()> work =
      [state, folder]() -> Result<std::vector<SyncFileInfo>> {
    std::lock_guard lock(state->mutex);
    EnsureCloned(*state);
    // Index paths have no slash at the start, so "/entries/" must become "entries" to match. An
    // empty folder lists everything.
    QString prefix = folder;
    while (prefix.startsWith(u'/')) prefix.remove(0, 1);
    while (prefix.endsWith(u'/')) prefix.chop(1);

    RepositoryPtr repository = OpenRepository(state->clone_folder);
    git::IndexPtr index = OpenIndex(repository.get());
    std::vector<SyncFileInfo> files;
    const size_t count = git_index_entrycount(index.get());
    for (size_t i = 0; i < count; ++i) {
      const git_index_entry* entry = git_index_get_byindex(index.get(), i);
      if (!entry || !entry->path) continue;
      const QString path = QString::fromUtf8(entry->path);
      if (!prefix.isEmpty() && !path.startsWith(prefix, Qt::CaseInsensitive)) continue;
      std::int64_t size = 0;
      git_blob* blob = nullptr;
      // A blob that cannot be looked up leaves the size at 0, and the file is still listed.
      if (git_blob_lookup(&blob, repository.get(), &entry->id) == 0) {
        size = static_cast<std::int64_t>(git_blob_rawsize(blob));
        git_blob_free(blob);
      }
      // The index records no time of change on the server, so the time keeps its default value;
      // the blob's id serves as the content hash.
      files.push_back(SyncFileInfo{path, size, DateTimeOffset(), git::OidToSha(entry->id)});
    }
    return files;
  };
  co_return co_await RunOnPoolAsync(ErrorCode::Git::ListFiles, std::move(work));
}

// Returns an open file in the working clone instead of a copy in memory.
QCoro::Task<Result<std::shared_ptr<QIODevice>>> GenericGitRemote::DownloadAsync(
    QString relative_path, CancellationToken /*cancel*/) {
  const std::shared_ptr<State> state = state_;
  std::function<Result<std::shared_ptr<QIODevice>>()> work =
      [state, relative_path]() -> Result<std::shared_ptr<QIODevice>> {
    std::lock_guard lock(state->mutex);
    EnsureCloned(*state);
    const QString full_path = PathInside(state->clone_folder, relative_path);
    // A folder fails this test too and is reported as not found.
    if (!QFileInfo(full_path).isFile()) {
      return Error{ErrorCode::Git::Download, QStringLiteral("File not found: ") + relative_path};
    }
    auto file = std::make_shared<QFile>(full_path);
    if (!file->open(QIODevice::ReadOnly)) {
      return Error{ErrorCode::Git::Download, file->errorString()};
    }
    return std::shared_ptr<QIODevice>(std::move(file));
  };
  co_return co_await RunOnPoolAsync(ErrorCode::Git::Download, std::move(work));
}

// Records the present state of one file as a commit on "main" and pushes it. The caller holds the
// mutex, has made the clone and has already written or removed the file.
void GenericGitRemote::CommitAndPush(State& state, const QString& relative_path,
                                     const char* message) {
  RepositoryPtr repository = OpenRepository(state.clone_folder);
  git::IndexPtr index = OpenIndex(repository.get());
  const QByteArray path = relative_path.toUtf8();
  // The file's presence alone decides between adding and removing, which lets upload and delete
  // share this method.
  if (QFileInfo::exists(PathInside(state.clone_folder, relative_path))) {
    Check(git_index_add_bypath(index.get(), path.constData()));
  } else {
    Check(git_index_remove_bypath(index.get(), path.constData()));
  }
  // Saves the index to disk so that it matches the commit; ListFilesAsync opens it anew and would
  // otherwise miss the change.
  Check(git_index_write(index.get()));
  git_oid tree_id;
  Check(git_index_write_tree(&tree_id, index.get()));
  git_tree* raw_tree = nullptr;
  Check(git_tree_lookup(&raw_tree, repository.get(), &tree_id));
  git::TreePtr tree(raw_tree);

  git::CommitPtr parent = git::HeadCommit(repository.get());
  // An unchanged tree means the commit would be empty. Uploading the same bytes twice therefore
  // throws here the second time, before anything is committed or sent. The first commit of an
  // empty repository has no parent and skips this check.
  if (parent && git_oid_equal(git_commit_tree_id(parent.get()), &tree_id)) {
    throw Exception(QStringLiteral("No changes; nothing to commit."));
  }
  git_signature* raw_signature = nullptr;
  Check(git_signature_new(&raw_signature, kCommitterName, kCommitterEmail,
                          static_cast<git_time_t>(std::time(nullptr)), 0));
  git::SignaturePtr signature(raw_signature);
  const git_commit* parents[] = {parent.get()};
  git_oid commit_id;
  // Passing "HEAD" moves the current branch to the new commit. Without a parent the count is 0, so
  // the null pointer in the array is not read.
  Check(git_commit_create(&commit_id, repository.get(), "HEAD", signature.get(), signature.get(),
                          "UTF-8", message, tree.get(), parent ? 1 : 0, parents));

  TransferCredentials credentials = CredentialsFor(state.remote_url, state.token);
  git_remote* raw_remote = nullptr;
  Check(git_remote_lookup(&raw_remote, repository.get(), kOrigin));
  git::RemotePtr remote(raw_remote);
  // libgit2 hands one payload to the callbacks, so the credentials and the place for a rejection
  // travel together.
  struct PushState {
    TransferCredentials* credentials;
    QString rejection;
  } push_state{&credentials, {}};
  git_push_options options = GIT_PUSH_OPTIONS_INIT;
  options.callbacks = Callbacks(&credentials);
  options.callbacks.payload = &push_state;
  // The payload no longer points to the credentials themselves, so this callback takes them out
  // first; the one set by Callbacks would cast the wrong type.
  options.callbacks.credentials = [](git_credential** out, const char* url, const char* user,
                                     unsigned int allowed, void* payload) {
    return AcquireCredentials(out, url, user, allowed,
                              static_cast<PushState*>(payload)->credentials);
  };
  options.callbacks.push_update_reference = [](const char* refname, const char* status,
                                               void* payload) {
    // A null status means the server accepted the reference. Otherwise the text is kept, for
    // example "Push rejected: refs/heads/main. " followed by the server's reason.
    if (status) {
      static_cast<PushState*>(payload)->rejection =
          QStringLiteral("Push rejected: %1. %2")
              .arg(QString::fromUtf8(refname), QString::fromUtf8(status));
    }
    return 0;
  };
  options.proxy_opts.type = GIT_PROXY_AUTO;
  // There is no plus sign, so the push is not forced and cannot overwrite commits on the server
  // that the clone lacks.
  char refspec[] = "refs/heads/main:refs/heads/main";
  char* refspecs[] = {refspec};
  const git_strarray specs{refspecs, 1};
  Check(git_remote_push(remote.get(), &specs, &options));
  // The push call can succeed although the server refused the reference, so the rejection noted by
  // the callback has to be checked separately.
  if (!push_state.rejection.isEmpty()) throw Exception(push_state.rejection);
}

// Writes the content into the clone and then commits and pushes it. A null device stores an empty
// file.
QCoro::Task<Result<>> GenericGitRemote::UploadAsync(QString relative_path,
                                                    std::shared_ptr<QIODevice> content,
                                                    CancellationToken /*cancel*/) {
  const std::shared_ptr<State> state = state_;
  std::function<Result<>()> work = [state, relative_path, content]() -> Result<> {
    std::lock_guard lock(state->mutex);
    EnsureCloned(*state);
    const QString full_path = PathInside(state->clone_folder, relative_path);
    const QByteArray bytes = content ? content->readAll() : QByteArray();
    // The file may lie in a folder the clone does not have yet, and QSaveFile does not create
    // folders.
    QDir().mkpath(QFileInfo(full_path).absolutePath());
    QSaveFile file(full_path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
    // leaves the previous file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      throw Exception(
          QStringLiteral("Cannot write '%1': %2").arg(relative_path, file.errorString()));
    }
    CommitAndPush(*state, relative_path, "Sync update");
    return Result<>();
  };
  co_return co_await RunOnPoolAsync(ErrorCode::Git::Upload, std::move(work));
}

QCoro::Task<Result<>> GenericGitRemote::DeleteAsync(QString relative_path,
                                                    CancellationToken /*cancel*/) {
  const std::shared_ptr<State> state = state_;
  std::function<Result<>()> work = [state, relative_path]() -> Result<> {
    std::lock_guard lock(state->mutex);
    EnsureCloned(*state);
    const QString full_path = PathInside(state->clone_folder, relative_path);
    // A file already absent is no error at this point; CommitAndPush then sees that it is missing
    // and takes its entry out of the index.
    if (QFileInfo::exists(full_path) && !QFile::remove(full_path)) {
      throw Exception(QStringLiteral("Cannot delete '%1'").arg(relative_path));
    }
    CommitAndPush(*state, relative_path, "Sync delete");
    return Result<>();
  };
  co_return co_await RunOnPoolAsync(ErrorCode::Git::Delete, std::move(work));
}

QCoro::Task<Result<>> GenericGitRemote::EnsureRemoteExistsAsync(CancellationToken cancel) {
  const std::shared_ptr<State> state = state_;
  const std::stop_token stop = cancel.StopToken();
  std::function<Result<>()> work = [state, stop]() -> Result<> {
    const git::ScopedTransferLimits limits(git::TransferStallTimeout(), stop);
    // Reaching the server and listing its branches is the check: an unreachable server or a
    // refused token fails here. The working clone is left to the file operations that read it
    // (a clone's listing and downloads): a sync moves its history through the journal's own
    // repository, and cloning the server's whole history on every run cost far more than the
    // sync itself.
    RemoteHasMain(state->remote_url, state->token);
    // The answer about "main" is not used: a reachable repository without that branch, such as an
    // empty one, passes.
    return Result<>();
  };
  Result<> ensured = co_await RunOnPoolAsync(ErrorCode::Git::EnsureRemote, std::move(work));
  // A cancelled check ends as a cancellation and not as an error result.
  cancel.ThrowIfCancellationRequested();
  co_return ensured;
}

// Prepares a folder through the given git service, apart from this remote's own working clone. The
// repository must be initialised before the fetch can store anything in it, and the first failure
// ends the sequence.
QCoro::Task<Result<>> GenericGitRemote::InitializeClonedRepoAsync(QString folder,
                                                                  std::shared_ptr<IGitService> git,
                                                                  CancellationToken cancel) {
  Result<> initialized = co_await git->InitializeAsync(folder, cancel);
  if (!initialized.IsOk()) co_return initialized;
  const QString url = state_->remote_url;
  const std::optional<QString> user_name = QStringLiteral("git");
  const std::optional<QString> token = state_->token;
  Result<std::optional<QString>> fetched =
      co_await git->FetchFromRemoteAsync(url, user_name, token, cancel);
  // Only success matters to the caller; the optional text that the fetch returns is dropped.
  if (!fetched.IsOk()) co_return fetched.Error();
  co_return Result<>();
}

}  // namespace quintavel
