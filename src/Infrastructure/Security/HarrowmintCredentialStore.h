#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Contracts/ICredentialStore.h"
#include "Infrastructure/Security/IKeychain.h"

namespace quintavel {

// The application's credential store: secrets by key in the system keychain (account
// "quintavel", service = the key), and bank logins handed to the companion tool through its
// "credential" commands.
class HarrowmintCredentialStore final : public ICredentialStore {
 public:
  // Replies of the companion tool.
  struct CredentialListEntry {
    QString BankId;
    bool operator==(const CredentialListEntry&) const = default;
  };
  struct CredentialListResult {
    QList<CredentialListEntry> Credentials;
    bool operator==(const CredentialListResult&) const = default;
  };
  struct CredentialSuccessResult {
    bool Success = false;
    QString BankId;
    bool operator==(const CredentialSuccessResult&) const = default;
  };

  // Reads the tool's replies: keys matched exactly, unknown keys skipped, a missing key gives
  // the empty value. Nothing for output that is not JSON, for a null document and for a value
  // of the wrong type.
  struct HarrowmintJsonContext {
    static std::optional<CredentialListResult> ReadCredentialList(const QByteArray& json);
    static std::optional<CredentialSuccessResult> ReadCredentialSuccess(const QByteArray& json);
  };

  // `executable_path` gives the companion tool's effective executable path (the companion-tool
  // service's, see HarrowmintExecutablePath); `keychain` is the system keychain.
  HarrowmintCredentialStore(std::function<QString()> executable_path,
                            std::shared_ptr<IKeychain> keychain);

  QCoro::Task<> DeleteCredentialAsync(QString key, CancellationToken cancel = {}) override;
  QCoro::Task<bool> HasCredentialAsync(QString key, CancellationToken cancel = {}) override;
  // One credential listing of the tool answers every key.
  QCoro::Task<std::vector<bool>> HasCredentialsAsync(QStringList keys,
                                                     CancellationToken cancel = {}) override;
  QCoro::Task<bool> SetBankCredentialAsync(QString bank_id, QString user_name, QString password,
                                           CancellationToken cancel = {}) override;
  QCoro::Task<bool> SetSecretAsync(QString key, QString value,
                                   CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key,
                                                     CancellationToken cancel = {}) override;

  struct BankLoginKey {
    QString BankId;
    QString Field;  // "userid" or "password"
    bool operator==(const BankLoginKey&) const = default;
  };
  // "<bank id>_userid" or "<bank id>_password" (the bank id not empty, and may hold "_").
  static std::optional<BankLoginKey> ParseKey(const QString& key);

 private:
  // The tool's executable, or nothing when no file exists at its path.
  std::optional<QString> GetExecutablePath() const;
  // The bank ids the tool lists logins for; nothing when it is missing or fails.
  QCoro::Task<std::optional<QStringList>> ListBankIdsAsync(CancellationToken cancel);
  QCoro::Task<bool> SetSecretMacOsAsync(QString key, QString value, CancellationToken cancel);
  QCoro::Task<std::optional<QString>> GetSecretMacOsAsync(QString key, CancellationToken cancel);

  std::function<QString()> executable_path_;
  std::shared_ptr<IKeychain> keychain_;
};

}  // namespace quintavel
