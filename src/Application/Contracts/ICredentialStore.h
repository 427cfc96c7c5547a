#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"

namespace quintavel {

// Secrets by key in the system keychain, and the companion tool's bank logins. Answers are plain
// values: nothing or false stands for a missing secret and for a failure alike.
class ICredentialStore {
 public:
  virtual ~ICredentialStore() = default;

  // Removes the companion tool's bank login named by a bank-login key ("<bank>_userid" or
  // "<bank>_password").
  virtual QCoro::Task<> DeleteCredentialAsync(QString key, CancellationToken cancel = {}) = 0;
  // Whether the companion tool holds a bank login for the bank of a bank-login key.
  virtual QCoro::Task<bool> HasCredentialAsync(QString key, CancellationToken cancel = {}) = 0;
  // HasCredentialAsync for each key, in the keys' order. A store that can list its logins answers
  // all of them from one listing; this default asks once per key.
  virtual QCoro::Task<std::vector<bool>> HasCredentialsAsync(QStringList keys,
                                                             CancellationToken cancel = {}) {
    std::vector<bool> answers;
    answers.reserve(static_cast<std::size_t>(keys.size()));
    for (QString& key : keys) {
      const bool has = co_await HasCredentialAsync(std::move(key), cancel);
      answers.push_back(has);
    }
    co_return answers;
  }
  // Stores or replaces a bank login in the companion tool; true when the tool reports success.
  virtual QCoro::Task<bool> SetBankCredentialAsync(QString bank_id, QString user_name,
                                                   QString password,
                                                   CancellationToken cancel = {}) = 0;
  // Writes the keychain item of `key`; the empty text clears it. True when the keychain took it.
  virtual QCoro::Task<bool> SetSecretAsync(QString key, QString value,
                                           CancellationToken cancel = {}) = 0;
  // The secret stored under `key`, exactly as it was written, or nothing.
  virtual QCoro::Task<std::optional<QString>> GetSecretAsync(QString key,
                                                             CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
