/*
 * Puts libgit2's C calls behind owning pointers and exceptions. Failure takes two forms: lookups
 * such as FindCommit and HeadCommit answer with null, while calls passed through Check throw a
 * GitException that carries the library's message and code. The file helpers below throw an
 * Exception when the disk refuses. Callers must therefore test pointers from the first group
 * before use.
 */
#include "Infrastructure/Git/GitInternals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "Infrastructure/Git/GitRemoteAddress.h"
#include "Infrastructure/Git/GitService.h"

namespace quintavel::git {

QString TokenRefusedMessage(const QString& address) {
  return QStringLiteral(
             "Refusing to send a token over unencrypted http to %1. Use an https address.")
      .arg(AddressHost(address));
}

int TransferCredentials::Acquire(git_credential** out, const char* url) {
  // Comes before any credential is built, so a refused address never receives the token. An empty
  // password skips the test, as there is nothing to protect.
  if (!password_.isEmpty() && url && !MaySendToken(QString::fromUtf8(url))) {
    git_error_set_str(GIT_ERROR_NET,
                      TokenRefusedMessage(QString::fromUtf8(url)).toUtf8().constData());
    return GIT_EUSER;
  }
  const QByteArray address(url ? url : "");
  // libgit2 asks again when the server turns the credentials down. A second request for the same
  // address therefore means refusal, and stopping here prevents an endless round of the same
  // answer.
  if (asked_for_ == address) {
    git_error_set_str(GIT_ERROR_NET, refused_message_.constData());
    return GIT_EUSER;
  }
  asked_for_ = address;
  return git_credential_userpass_plaintext_new(out, user_name_.constData(), password_.constData());
}

QString ReasonOf(int result) {
  switch (result) {
    case GIT_ENOTFOUND:
      return QStringLiteral("a branch, commit or file it needs was not found");
    case GIT_EEXISTS:
      return QStringLiteral("what it would create already exists");
    case GIT_EAMBIGUOUS:
      return QStringLiteral("a name matches more than one object");
    case GIT_EBAREREPO:
      return QStringLiteral("the repository has no working folder");
    case GIT_EUNBORNBRANCH:
      return QStringLiteral("the branch has no commits yet");
    case GIT_EUNMERGED:
      return QStringLiteral("a merge is not finished");
    case GIT_ENONFASTFORWARD:
      return QStringLiteral("the other side has commits this copy does not have");
    case GIT_EINVALIDSPEC:
      return QStringLiteral("a branch or reference name is not valid");
    case GIT_ECONFLICT:
      return QStringLiteral("changed files would be overwritten");
    case GIT_ELOCKED:
      return QStringLiteral("the repository is locked by another program");
    case GIT_EAUTH:
      return QStringLiteral("the server did not accept the credentials");
    case GIT_ECERTIFICATE:
      return QStringLiteral("the server's certificate was not accepted");
    case GIT_EUSER:
      return QStringLiteral("it was stopped");
    case GIT_EEOF:
      return QStringLiteral("the connection ended early");
    default:
      return QStringLiteral("the git library gave no reason");
  }
}

int Check(int result) { return Check(result, QString()); }

int Check(int result, const QString& what) {
  // libgit2 reports errors as negative numbers; zero and positive answers go back to the caller,
  // so a call can be wrapped and its result still used.
  if (result >= 0) return result;
  // The last error is kept per thread and may be replaced by the next libgit2 call, so it is read
  // here at once, on the thread that made the failing call.
  const git_error* error = git_error_last();
  QString message =
      error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
  if (message.isEmpty()) {
    // Never a bare number: what failed, and why as far as the code tells.
    message = (what.isEmpty() ? QStringLiteral("A git operation") : what) +
              QStringLiteral(" failed: ") + ReasonOf(result) +
              QStringLiteral(" (libgit2 error %1)").arg(result);
  }
  throw GitException(std::move(message), result);
}

QByteArray ToUtf8(const QString& text) { return text.toUtf8(); }

QString OidToSha(const git_oid& oid) {
  // One more than the hex digits, for the closing zero that git_oid_tostr writes.
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, &oid);
  return QString::fromLatin1(text);
}

CommitPtr HeadCommit(git_repository* repository) {
  git_oid oid;
  // Before the first commit HEAD names a branch that does not exist yet, so this fails and the
  // caller gets null.
  if (git_reference_name_to_id(&oid, repository, "HEAD") != 0) return nullptr;
  return LookupCommit(repository, oid);
}

CommitPtr LookupCommit(git_repository* repository, const git_oid& oid) {
  git_commit* commit = nullptr;
  if (git_commit_lookup(&commit, repository, &oid) != 0) return nullptr;
  return CommitPtr(commit);
}

CommitPtr FindCommit(git_repository* repository, const QString& sha) {
  const QByteArray text = sha.trimmed().toLatin1();
  if (text.isEmpty()) return nullptr;
  git_object* object = nullptr;
  // Takes any revision expression, so a shortened hash or a name such as "HEAD~1" works as well as
  // a full hash.
  if (git_revparse_single(&object, repository, text.constData()) != 0) return nullptr;
  ObjectPtr owned(object);
  git_object* peeled = nullptr;
  // An annotated tag is followed to its commit; a tree or a blob cannot be, and gives null. The
  // peeled object has its own reference, so it outlives `owned`.
  if (git_object_peel(&peeled, object, GIT_OBJECT_COMMIT) != 0) return nullptr;
  return CommitPtr(reinterpret_cast<git_commit*>(peeled));
}

QString DecodeText(const QByteArray& bytes) {
  const std::optional<QStringConverter::Encoding> encoding =
      QStringConverter::encodingForData(bytes);
  // The decoder skips the byte-order mark itself.
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
  return decoder.decode(bytes);
}

QByteArray BlobBytes(const git_blob* blob) {
  // Copies the content, so the result stays valid after the blob is freed.
  return QByteArray(static_cast<const char*>(git_blob_rawcontent(blob)),
                    static_cast<qsizetype>(git_blob_rawsize(blob)));
}

TreePtr CommitTree(const git_commit* commit) {
  if (!commit) return nullptr;
  git_tree* tree = nullptr;
  Check(git_commit_tree(&tree, commit));
  return TreePtr(tree);
}

CommitPtr FirstParent(const git_commit* commit) {
  git_commit* parent = nullptr;
  // A root commit has no parent 0, so this throws instead of returning null; check the parent
  // count first where that can happen.
  Check(git_commit_parent(&parent, commit, 0));
  return CommitPtr(parent);
}

IndexPtr OpenIndex(git_repository* repository) {
  git_index* index = nullptr;
  Check(git_repository_index(&index, repository));
  // Owned before the read below, so the index is released if that read throws. The 0 there reloads
  // only when the file on disk has changed, and such a reload drops index changes not yet written.
  IndexPtr owned(index);
  // The repository keeps its index in memory; take what another program (git, a sync) wrote.
  Check(git_index_read(index, 0));
  return owned;
}

SignaturePtr MakeSignature(const QString& name, const QDateTime& when) {
  git_signature* signature = nullptr;
  const QByteArray name_bytes = name.toUtf8();
  // Git keeps the zone in minutes: an offset of 7200 seconds is passed as 120. An empty name is
  // refused by libgit2 and throws.
  Check(git_signature_new(&signature, name_bytes.constData(), GitService::kSignatureEmail,
                          when.toSecsSinceEpoch(), when.offsetFromUtc() / 60));
  return SignaturePtr(signature);
}

std::optional<QByteArray> ReadFileBytes(const QString& path) {
  QFile file(path);
  // A missing file is an ordinary answer (nullopt), distinct from an empty file (empty bytes) and
  // from one that cannot be opened (an exception).
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
  }
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // A link in its place is replaced, not written through: the save would follow it and change a
  // file wherever it leads, outside the folder too.
  if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
    throw Exception(QStringLiteral("Cannot replace the link '%1'").arg(path));
  }
  QSaveFile file(path);
  // The bytes go to a temporary file that takes the final name only in commit(), so a failed or
  // short write leaves an existing regular file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Exception(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
  }
}

QString JoinPath(const QString& folder, const QString& relative) {
  // An absolute `relative` comes back unchanged, without `folder` in front.
  return QDir(folder).filePath(relative);
}

QString HeadBranchName(git_repository* repository) {
  git_reference* head = nullptr;
  // Reads HEAD itself without following it, so the name is found even while the branch has no
  // commits. A detached HEAD points straight at a commit and throws below.
  Check(git_reference_lookup(&head, repository, "HEAD"));
  git::ReferencePtr owned(head);
  if (git_reference_type(head) != GIT_REFERENCE_SYMBOLIC) {
    throw InvalidStateError(QStringLiteral("HEAD does not name a branch"));
  }
  const QString target = QString::fromUtf8(git_reference_symbolic_target(head));
  const QString prefix = QStringLiteral("refs/heads/");
  if (!target.startsWith(prefix)) {
    throw InvalidStateError(QStringLiteral("HEAD does not name a branch"));
  }
  // Only the prefix is cut: "refs/heads/work/may" gives "work/may".
  return target.mid(prefix.size());
}

ReferencePtr FindBranch(git_repository* repository, const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  // Local branches are tried first, so a local one wins over a remote-tracking branch of the same
  // name.
  for (const git_branch_t type : {GIT_BRANCH_LOCAL, GIT_BRANCH_REMOTE}) {
    git_reference* branch = nullptr;
    const int result = git_branch_lookup(&branch, repository, utf8.constData(), type);
    if (result == 0) return ReferencePtr(branch);
    // A name that is not valid counts as not found; other errors throw.
    if (result != GIT_ENOTFOUND && result != GIT_EINVALIDSPEC) Check(result);
  }
  return nullptr;
}

QString WorkFolderOf(git_repository* repository) {
  // Null for a bare repository.
  const char* workdir = git_repository_workdir(repository);
  if (!workdir) throw Exception(QStringLiteral("The journal's repository has no working folder"));
  QString folder = QString::fromUtf8(workdir);
  if (folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

}  // namespace quintavel::git
