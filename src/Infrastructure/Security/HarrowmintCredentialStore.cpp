#include "Infrastructure/Security/HarrowmintCredentialStore.h"

#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <utility>

#include "Infrastructure/Json/JsonParse.h"
#include "Infrastructure/Security/ChildProcess.h"

namespace quintavel {

namespace {

const QString kAccount = QStringLiteral("quintavel");

std::optional<nlohmann::json> ParseDocument(const QByteArray& text) { return json::TryParse(text); }

// A string member, empty when missing or null; nothing when it has another type.
std::optional<QString> StringMember(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return QString();
  if (!it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

std::optional<HarrowmintCredentialStore::CredentialListResult>
HarrowmintCredentialStore::HarrowmintJsonContext::ReadCredentialList(const QByteArray& json) {
  const std::optional<nlohmann::json> document = ParseDocument(json);
  if (!document || !document->is_object()) return std::nullopt;
  CredentialListResult result;
  const auto credentials = document->find("credentials");
  if (credentials == document->end() || credentials->is_null()) return result;
  if (!credentials->is_array()) return std::nullopt;
  for (const nlohmann::json& entry : *credentials) {
    if (entry.is_null()) continue;
    if (!entry.is_object()) return std::nullopt;
    const std::optional<QString> bank_id = StringMember(entry, "bankId");
    if (!bank_id) return std::nullopt;
    result.Credentials.append(CredentialListEntry{*bank_id});
  }
  return result;
}

std::optional<HarrowmintCredentialStore::CredentialSuccessResult>
HarrowmintCredentialStore::HarrowmintJsonContext::ReadCredentialSuccess(const QByteArray& json) {
  const std::optional<nlohmann::json> document = ParseDocument(json);
  if (!document || !document->is_object()) return std::nullopt;
  CredentialSuccessResult result;
  const auto success = document->find("success");
  if (success != document->end() && !success->is_null()) {
    if (!success->is_boolean()) return std::nullopt;
    result.Success = success->get<bool>();
  }
  const std::optional<QString> bank_id = StringMember(*document, "bankId");
  if (!bank_id) return std::nullopt;
  result.BankId = *bank_id;
  return result;
}

HarrowmintCredentialStore::HarrowmintCredentialStore(std::function<QString()> executable_path,
                                                     std::shared_ptr<IKeychain> keychain)
    : executable_path_(std::move(executable_path)), keychain_(std::move(keychain)) {}

std::optional<HarrowmintCredentialStore::BankLoginKey> HarrowmintCredentialStore::ParseKey(
    const QString& key) {
  const qsizetype separator = key.lastIndexOf(u'_');
  if (separator < 1) return std::nullopt;
  const QString field = key.mid(separator + 1);
  if (field != QStringLiteral("userid") && field != QStringLiteral("password")) {
    return std::nullopt;
  }
  return BankLoginKey{key.left(separator), field};
}

std::optional<QString> HarrowmintCredentialStore::GetExecutablePath() const {
  const QString path = executable_path_ ? executable_path_() : QString();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  return path;
}

QCoro::Task<> HarrowmintCredentialStore::DeleteCredentialAsync(QString key,
                                                               CancellationToken cancel) {
  const std::optional<BankLoginKey> parsed = ParseKey(key);
  if (!parsed) co_return;
  const std::optional<QString> tool = GetExecutablePath();
  if (!tool) co_return;
  ChildProcessStart start{*tool,
                          {QStringLiteral("credential"), QStringLiteral("remove"), parsed->BankId},
                          std::nullopt,
                          false};
  co_await RunChildProcessAsync(std::move(start), cancel);
}

QCoro::Task<std::optional<QStringList>> HarrowmintCredentialStore::ListBankIdsAsync(
    CancellationToken cancel) {
  const std::optional<QString> tool = GetExecutablePath();
  if (!tool) co_return std::nullopt;
  ChildProcessStart start{*tool, {QStringLiteral("credential"), QStringLiteral("list")}};
  const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
  if (outcome.ExitCode != 0) co_return std::nullopt;
  const std::optional<CredentialListResult> list =
      HarrowmintJsonContext::ReadCredentialList(outcome.Output);
  if (!list) co_return std::nullopt;
  QStringList bank_ids;
  for (const CredentialListEntry& entry : list->Credentials) bank_ids.append(entry.BankId);
  co_return bank_ids;
}

QCoro::Task<bool> HarrowmintCredentialStore::HasCredentialAsync(QString key,
                                                                CancellationToken cancel) {
  QStringList keys{std::move(key)};
  const std::vector<bool> answers = co_await HasCredentialsAsync(std::move(keys), cancel);
  co_return answers.front();
}

QCoro::Task<std::vector<bool>> HarrowmintCredentialStore::HasCredentialsAsync(
    QStringList keys, CancellationToken cancel) {
  std::vector<bool> answers(static_cast<std::size_t>(keys.size()), false);
  bool any_key = false;
  for (const QString& key : keys) any_key = any_key || ParseKey(key).has_value();
  if (!any_key) co_return answers;
  const std::optional<QStringList> listed = co_await ListBankIdsAsync(cancel);
  if (!listed) co_return answers;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const std::optional<BankLoginKey> parsed = ParseKey(keys[i]);
    answers[static_cast<std::size_t>(i)] =
        parsed && listed->contains(parsed->BankId, Qt::CaseInsensitive);
  }
  co_return answers;
}

QCoro::Task<bool> HarrowmintCredentialStore::SetBankCredentialAsync(QString bank_id,
                                                                    QString user_name,
                                                                    QString password,
                                                                    CancellationToken cancel) {
  const std::optional<QString> tool = GetExecutablePath();
  if (!tool) co_return false;
  const bool exists = co_await HasCredentialAsync(bank_id + QStringLiteral("_userid"), cancel);
  // The password goes on standard input, never among the arguments.
  ChildProcessStart start{
      *tool,
      {QStringLiteral("credential"), exists ? QStringLiteral("update") : QStringLiteral("add"),
       bank_id, QStringLiteral("-u"), user_name},
      (password + u'\n').toUtf8()};
  const ChildProcessOutcome outcome = co_await RunChildProcessAsync(std::move(start), cancel);
  if (outcome.ExitCode != 0) co_return false;
  const std::optional<CredentialSuccessResult> reply =
      HarrowmintJsonContext::ReadCredentialSuccess(outcome.Output);
  co_return reply && reply->Success;
}

QCoro::Task<bool> HarrowmintCredentialStore::SetSecretAsync(QString key, QString value,
                                                            CancellationToken cancel) {
  return SetSecretMacOsAsync(std::move(key), std::move(value), std::move(cancel));
}

QCoro::Task<std::optional<QString>> HarrowmintCredentialStore::GetSecretAsync(
    QString key, CancellationToken cancel) {
  return GetSecretMacOsAsync(std::move(key), std::move(cancel));
}

QCoro::Task<bool> HarrowmintCredentialStore::SetSecretMacOsAsync(QString key, QString value,
                                                                 CancellationToken cancel) {
  try {
    co_return co_await keychain_->WriteAsync(kAccount, std::move(key), std::move(value),
                                             std::move(cancel));
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<QString>> HarrowmintCredentialStore::GetSecretMacOsAsync(
    QString key, CancellationToken cancel) {
  try {
    // Exactly as stored: leading and trailing blanks and line breaks belong to the secret.
    co_return co_await keychain_->ReadAsync(kAccount, std::move(key), std::move(cancel));
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace quintavel
