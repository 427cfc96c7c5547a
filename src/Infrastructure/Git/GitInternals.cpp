#include "Infrastructure/Git/GitInternals.h"

#include <QStringDecoder>

#include "Infrastructure/Git/GitRemoteAddress.h"

namespace quintavel::git {

QString TokenRefusedMessage(const QString& address) {
  return QStringLiteral(
             "Refusing to send a token over unencrypted http to %1. Use an https address.")
      .arg(AddressHost(address));
}

int TransferCredentials::Acquire(git_credential** out, const char* url) {
  if (!password_.isEmpty() && url && !MaySendToken(QString::fromUtf8(url))) {
    git_error_set_str(GIT_ERROR_NET, TokenRefusedMessage(QString::fromUtf8(url)).toUtf8().constData());
    return GIT_EUSER;
  }
  const QByteArray address(url ? url : "");
  if (asked_for_ == address) {
    git_error_set_str(GIT_ERROR_NET, refused_message_.constData());
    return GIT_EUSER;
  }
  asked_for_ = address;
  return git_credential_userpass_plaintext_new(out, user_name_.constData(), password_.constData());
}

int Check(int result) {
  if (result >= 0) return result;
  const git_error* error = git_error_last();
  QString message = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                            : QStringLiteral("libgit2 error %1").arg(result);
  throw GitException(std::move(message), result);
}

QByteArray ToUtf8(const QString& text) { return text.toUtf8(); }

QString OidToSha(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(text, sizeof text, &oid);
  return QString::fromLatin1(text);
}

CommitPtr HeadCommit(git_repository* repository) {
  git_oid oid;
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
  if (git_revparse_single(&object, repository, text.constData()) != 0) return nullptr;
  ObjectPtr owned(object);
  git_object* peeled = nullptr;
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
  return QByteArray(static_cast<const char*>(git_blob_rawcontent(blob)),
                    static_cast<qsizetype>(git_blob_rawsize(blob)));
}

}  // namespace quintavel::git
