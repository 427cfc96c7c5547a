#pragma once

// libgit2 helpers shared by the sources of GitService (not part of its interface).

#include <git2.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Common/Result.h"

namespace quintavel::git {

// A libgit2 call failed; the message is libgit2's own.
class GitException : public Exception {
 public:
  GitException(QString message, int code) : Exception(std::move(message)), code_(code) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// Throws GitException with libgit2's last error message when `result` is negative.
int Check(int result);
// The same, naming what failed ("Cloning 'https://...'") when libgit2 gives no message.
int Check(int result, const QString& what);

// Owners of libgit2 objects.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* object) const noexcept { Free(object); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using CommitPtr = Owned<git_commit, git_commit_free>;
using TreePtr = Owned<git_tree, git_tree_free>;
using IndexPtr = Owned<git_index, git_index_free>;
using ReferencePtr = Owned<git_reference, git_reference_free>;
using SignaturePtr = Owned<git_signature, git_signature_free>;
using ObjectPtr = Owned<git_object, git_object_free>;
using BlobPtr = Owned<git_blob, git_blob_free>;
using DiffPtr = Owned<git_diff, git_diff_free>;
using StatusListPtr = Owned<git_status_list, git_status_list_free>;
using RevwalkPtr = Owned<git_revwalk, git_revwalk_free>;
using RemotePtr = Owned<git_remote, git_remote_free>;
using AnnotatedCommitPtr = Owned<git_annotated_commit, git_annotated_commit_free>;
using ConflictIteratorPtr = Owned<git_index_conflict_iterator, git_index_conflict_iterator_free>;

// Frees a git_strarray's contents on scope exit.
struct StrArray {
  git_strarray value{};
  ~StrArray() { git_strarray_dispose(&value); }
};

QByteArray ToUtf8(const QString& text);
QString OidToSha(const git_oid& oid);

// The commit HEAD's branch points at; nothing for a branch without commits (or no HEAD).
CommitPtr HeadCommit(git_repository* repository);
CommitPtr LookupCommit(git_repository* repository, const git_oid& oid);
// The commit named by a full or abbreviated SHA; nothing when there is none.
CommitPtr FindCommit(git_repository* repository, const QString& sha);

// The first parent of a commit that has one.
CommitPtr FirstParent(const git_commit* commit);
// A commit's tree; nothing for no commit.
TreePtr CommitTree(const git_commit* commit);
// The repository's index as the folder's .git holds it now: what another program (git, a sync)
// wrote since it was last read is taken.
IndexPtr OpenIndex(git_repository* repository);
// The author and committer of a commit the program makes.
SignaturePtr MakeSignature(const QString& name, const QDateTime& when);

// The short name of the branch HEAD names, also before its first commit.
QString HeadBranchName(git_repository* repository);
// A local branch ("main") or a remote-tracking branch ("sync/main") by its short name.
ReferencePtr FindBranch(git_repository* repository, const QString& name);
// The repository's working folder, without a trailing separator.
QString WorkFolderOf(git_repository* repository);

// A blob's bytes as text: UTF-8, or the encoding a byte-order mark at its start names.
QString DecodeText(const QByteArray& bytes);
QByteArray BlobBytes(const git_blob* blob);

// The refusal of a token for a plain-http address that is not this machine.
QString TokenRefusedMessage(const QString& address);

// The user name and token one transfer answers libgit2's credential requests with. A token is
// never handed to a plain-http address off this machine (checked on every request: a redirect may
// lead elsewhere), and not twice to the same address: asked again, the server refused it, and
// libgit2 would otherwise repeat the refusal many times, which servers may count against the
// account. Either refusal fails the transfer with its message as the git error.
class TransferCredentials {
 public:
  TransferCredentials(QByteArray user_name, QByteArray password, QByteArray refused_message)
      : user_name_(std::move(user_name)),
        password_(std::move(password)),
        refused_message_(std::move(refused_message)) {}

  // Answers one request of libgit2's credential callback for `url`.
  int Acquire(git_credential** out, const char* url);

 private:
  QByteArray user_name_;
  QByteArray password_;
  QByteArray refused_message_;
  std::optional<QByteArray> asked_for_;
};

// A file's bytes; nothing when there is no such file.
std::optional<QByteArray> ReadFileBytes(const QString& path);
// Writes the file whole or not at all (a temporary file renamed over it), making its folder; a
// link at the path is replaced by the file.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
QString JoinPath(const QString& folder, const QString& relative);

inline Error NotInitializedError(ErrorCode code) {
  return Error{std::move(code), QStringLiteral("Repository not initialized")};
}

}  // namespace quintavel::git
