// The exchange with the sync remote: fetch, push and branch tips.
#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "Infrastructure/Git/GitInternals.h"
#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitTransferStream.h"
#include "Infrastructure/Git/NativeLibGit2Loader.h"

namespace quintavel {

using git::Check;
using git::FindBranch;
using git::HeadBranchName;
using git::WorkFolderOf;

namespace {

constexpr auto kAuthenticationFailed =
    "Authentication failed. Check that your token is valid and has push access.";
// Used only when git_remote_push itself returns GIT_ENONFASTFORWARD; a refusal the server reports
// for the reference is worded from TransferState's rejection instead.
constexpr auto kNonFastForward =
    "Push rejected (non-fast-forward). Fetch and merge first, or use force push.";

// The unqualified name of an exception's type, as failure messages show it.
QString ShortTypeName(const std::exception& exception) {
  // typeid on a reference to a polymorphic type gives the type of the object actually thrown, not
  // std::exception.
  const char* mangled = typeid(exception).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // When demangling fails, the mangled name is shown instead. QString copies the characters, so
  // the buffer, which __cxa_demangle allocates with malloc, can be freed right after; free accepts
  // the null of a failed call.
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  // "quintavel::Exception" has its last "::" at 9, so the text from 11 on, "Exception", is
  // returned; a name without "::" is returned whole.
  const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

// The failure message of a transfer: authentication problems get one wording whatever the
// server said; an empty message names the exception's type.
QString TransferMessage(const std::exception& exception, const QString& verb) {
  const QString message = ExceptionMessage(exception);
  if (message.contains(QStringLiteral("401")) || message.contains(QStringLiteral("403")) ||
      message.contains(QStringLiteral("authentication"))) {
    return QString::fromLatin1(kAuthenticationFailed);
  }
  // Trimming serves the test only: a message with any visible text is returned as it was. A blank
  // one from an Exception during a fetch becomes "Fetch failed: Exception".
  if (message.trimmed().isEmpty())
    return verb + QStringLiteral(" failed: ") + ShortTypeName(exception);
  return message;
}

// The commit a reference resolves to; nothing when the reference or its target is missing.
std::optional<git_oid> ReferenceTarget(git_repository* repository, const QString& name) {
  // Follows symbolic references down to an id. Only GIT_ENOTFOUND counts as absence; any other
  // error goes through Check, so that a damaged repository is not taken for one without the
  // branch.
  git_oid oid;
  const int result = git_reference_name_to_id(&oid, repository, name.toUtf8().constData());
  if (result == GIT_ENOTFOUND) return std::nullopt;
  Check(result);
  return oid;
}

}  // namespace

// What every transfer callback receives: the credentials to answer with, and what the server
// said when it refused a reference.
struct TransferState {
  git::TransferCredentials credentials;
  // Empty unless push_update_reference was given a status, so a non-empty text is the sign that
  // the server refused the reference.
  QString rejection;
};

// Must run before OpenTransfer, which looks the remote up by name and fails if it does not exist.
void GitService::EnsureRemote(git_repository* repository, const QString& address) {
  // Credentials travel through the credential callback only; an address that carries them (as
  // older versions stored it) is replaced by the plain one.
  const QByteArray plain = git::WithoutCredentials(address).toUtf8();
  git_remote* remote = nullptr;
  const int result = git_remote_lookup(&remote, repository, kSyncRemoteName);
  if (result == GIT_ENOTFOUND) {
    Check(git_remote_create(&remote, repository, kSyncRemoteName, plain.constData()));
    // Takes ownership only to free the handle on return; the remote itself stays in the
    // repository's configuration.
    git::RemotePtr created(remote);
    return;
  }
  Check(result);
  git::RemotePtr owned(remote);
  const char* url = git_remote_url(remote);
  if (url && plain == url) return;
  // This changes the configuration and not the handle already loaded, which is why OpenTransfer
  // looks the remote up anew instead of being handed this one.
  Check(git_remote_set_url(repository, kSyncRemoteName, plain.constData()));
}

namespace {

// The state of one transfer to the "sync" remote, which EnsureRemote has pointed at the address.
TransferState OpenTransfer(git_repository* repository, const std::optional<QString>& user_name,
                           const std::optional<QString>& token, git::RemotePtr& remote) {
  // The caller owns the handle through `remote`. A missing user name or token becomes an empty
  // byte array in the credentials.
  git_remote* raw_remote = nullptr;
  Check(git_remote_lookup(&raw_remote, repository, GitService::kSyncRemoteName));
  remote.reset(raw_remote);
  // The wording is what TransferMessage turns into the authentication failure.
  return TransferState{git::TransferCredentials(user_name.value_or(QString()).toUtf8(),
                                                token.value_or(QString()).toUtf8(),
                                                "the server refused the authentication"),
                       {}};
}

// The callbacks keep only the pointer: `state` must stay at its address until the transfer has
// ended. Both callers hold it as a local beside the remote.
git_remote_callbacks TransferCallbacks(TransferState* state) {
  git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
  // libgit2 takes a plain function pointer, so the lambda captures nothing and reaches the
  // credentials through the payload.
  callbacks.credentials = [](git_credential** out, const char* url, const char* /*user*/,
                             unsigned int /*allowed*/, void* payload) {
    return static_cast<TransferState*>(payload)->credentials.Acquire(out, url);
  };
  callbacks.certificate_check = &NativeLibGit2Loader::CertificateCheckCallback;
  callbacks.payload = state;
  return callbacks;
}

}  // namespace

// Succeeds with the tracking name, such as "sync/main", when the two tips differ, even if the
// local branch is merely ahead. Succeeds with no name when the remote lacks HEAD's branch, when
// the tips are equal, or when an empty repository has just taken the remote's commit.
QCoro::Task<Result<std::optional<QString>>> GitService::FetchFromRemoteAsync(
    QString address, std::optional<QString> user_name, std::optional<QString> token,
    CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::Fetch;
  // Held in the coroutine until it returns, hence also while the pool works on the bare
  // `repository` pointer.
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return git::NotInitializedError(code);

  const std::stop_token stop = cancel.StopToken();
  std::function<Result<std::optional<QString>>()> work =
      [repository, address, user_name, token, code, stop]() -> Result<std::optional<QString>> {
    try {
      const git::ScopedTransferLimits limits(git::TransferStallTimeout(), stop);
      // Decided before EnsureRemote, so a refused address is neither stored nor contacted. An
      // empty token counts as none and skips the test.
      if (!token.value_or(QString()).isEmpty() && !git::MaySendToken(address)) {
        return Error{code, git::TokenRefusedMessage(address)};
      }
      EnsureRemote(repository, address);
      git::RemotePtr remote;
      TransferState state = OpenTransfer(repository, user_name, token, remote);
      git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
      options.callbacks = TransferCallbacks(&state);
      options.proxy_opts.type = GIT_PROXY_AUTO;
      // Null refspecs mean the remote's configured ones; those git_remote_create sets up write to
      // refs/remotes/, where the tip is read next.
      Check(git_remote_fetch(remote.get(), nullptr, &options, nullptr),
            QStringLiteral("Fetching from '%1'").arg(git::WithoutCredentials(address)));

      const QString branch = HeadBranchName(repository);
      const QString tracking = QString::fromLatin1(kSyncRemoteName) + '/' + branch;
      const std::optional<git_oid> remote_tip =
          ReferenceTarget(repository, QStringLiteral("refs/remotes/") + tracking);
      if (!remote_tip) return std::optional<QString>();

      const QString local_name = QStringLiteral("refs/heads/") + branch;
      const std::optional<git_oid> local_tip = ReferenceTarget(repository, local_name);
      if (!local_tip) {
        // A repository without commits (a fresh clone) takes the remote's branch as it is.
        git::CommitPtr commit = git::LookupCommit(repository, *remote_tip);
        if (!commit) throw Exception(QStringLiteral("The fetched commit is missing"));
        // The branch is created last, once the files are in place.
        MoveTo(repository, WorkFolderOf(repository), commit.get(), {});
        return std::optional<QString>();
      }
      if (git_oid_equal(&*remote_tip, &*local_tip)) return std::optional<QString>();
      return std::optional<QString>(tracking);
    } catch (const std::exception& exception) {
      return Error{code, TransferMessage(exception, QStringLiteral("Fetch"))};
    }
  };
  Result<std::optional<QString>> fetched = co_await RunOnPoolAsync(code, std::move(work));
  // A transfer the caller cancelled ends as a cancellation, not as a failure to show.
  cancel.ThrowIfCancellationRequested();
  co_return fetched;
}

QCoro::Task<Result<>> GitService::PushToRemoteAsync(QString address,
                                                    std::optional<QString> user_name,
                                                    std::optional<QString> token, bool force,
                                                    CancellationToken cancel) {
  const ErrorCode code = ErrorCode::GitService::Push;
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return git::NotInitializedError(code);

  const std::stop_token stop = cancel.StopToken();
  std::function<Result<>()> work = [repository, address, user_name, token, force, code,
                                    stop]() -> Result<> {
    try {
      const git::ScopedTransferLimits limits(git::TransferStallTimeout(), stop);
      const QString branch = HeadBranchName(repository);
      const QString reference = QStringLiteral("refs/heads/") + branch;
      // A branch without a commit has no target yet, so the push ends here, before the remote is
      // created or changed.
      if (!ReferenceTarget(repository, reference)) {
        return Error{code, QStringLiteral("No commits to push")};
      }
      if (!token.value_or(QString()).isEmpty() && !git::MaySendToken(address)) {
        return Error{code, git::TokenRefusedMessage(address)};
      }
      EnsureRemote(repository, address);
      git::RemotePtr remote;
      TransferState state = OpenTransfer(repository, user_name, token, remote);
      git_push_options options = GIT_PUSH_OPTIONS_INIT;
      options.callbacks = TransferCallbacks(&state);
      // Called for each reference pushed, with a null status when the server accepted it.
      // Returning 0 lets git_remote_push succeed despite a refusal, so the outcome is known only
      // once `rejection` is read afterwards.
      options.callbacks.push_update_reference = [](const char* refname, const char* status,
                                                   void* payload) {
        if (status) {
          auto* transfer = static_cast<TransferState*>(payload);
          transfer->rejection = QStringLiteral("Push rejected: %1. %2")
                                    .arg(QString::fromUtf8(refname), QString::fromUtf8(status));
        }
        return 0;
      };
      options.proxy_opts.type = GIT_PROXY_AUTO;

      // For branch main this gives "refs/heads/main:refs/heads/main", with a leading "+" when
      // forced, which allows an update that is not a fast-forward. The array must stay a named
      // local, because `refspecs` points into its bytes.
      const QByteArray refspec = (force ? QStringLiteral("+") : QString()).toUtf8() +
                                 reference.toUtf8() + ':' + reference.toUtf8();
      char* refspecs[] = {const_cast<char*>(refspec.constData())};
      const git_strarray specs{refspecs, 1};
      // Kept rather than handed straight to Check, so that a non-fast-forward gets its own advice.
      const int result = git_remote_push(remote.get(), &specs, &options);
      if (result == GIT_ENONFASTFORWARD) return Error{code, QString::fromLatin1(kNonFastForward)};
      Check(result);
      // Tested before the redo tags go: a refused push leaves redo as it was.
      if (!state.rejection.isEmpty()) return Error{code, state.rejection};
      // From here RedoAsync answers "No commits to redo" until another undo or a restore makes new
      // tags.
      ClearRedoTags(repository);
      return Result<>();
    } catch (const std::exception& exception) {
      return Error{code, TransferMessage(exception, QStringLiteral("Push"))};
    }
  };
  Result<> pushed = co_await RunOnPoolAsync(code, std::move(work));
  // Checked once the pool work has ended, so the lock is not released while that work still uses
  // the repository. A request that arrives too late to stop the transfer still ends the call as a
  // cancellation.
  cancel.ThrowIfCancellationRequested();
  co_return pushed;
}

// Gives no value when there is no repository, no such branch, or a symbolic branch whose target is
// missing.
QCoro::Task<Result<std::optional<QString>>> GitService::GetBranchTipShaAsync(
    QString branch_name, CancellationToken cancel) {
  auto held = co_await lock_.LockAsync(cancel);
  git_repository* repository = Repository();
  if (!repository) co_return std::optional<QString>();

  // Unlike the other operations, a libgit2 error here is not turned into a failure.
  std::function<std::optional<QString>()> work = [repository,
                                                  branch_name]() -> std::optional<QString> {
    git::ReferencePtr branch = FindBranch(repository, branch_name);
    if (!branch) return std::nullopt;
    // Resolving follows a symbolic reference to a direct one and yields a second handle, owned
    // apart from `branch`.
    git_reference* resolved = nullptr;
    const int result = git_reference_resolve(&resolved, branch.get());
    if (result == GIT_ENOTFOUND) return std::nullopt;
    Check(result);
    git::ReferencePtr owned(resolved);
    // Points into `resolved`, so the text is made while `owned` still holds it.
    const git_oid* target = git_reference_target(resolved);
    if (!target) return std::nullopt;
    return git::OidToSha(*target);
  };
  QCoro::Task<std::optional<QString>> reading = RunOnPoolAsync(std::move(work));
  co_return co_await std::move(reading);
}

}  // namespace quintavel
