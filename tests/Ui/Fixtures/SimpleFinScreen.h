#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <map>
#include <memory>
#include <optional>

#include "Application/Contracts/ICredentialStore.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"
#include "Infrastructure/Import/YnabApi/YnabApiService.h"
#include "Support/LocalHttpServer.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/SimpleFinViewModel.h"
#include "Ui/ViewModels/Import/YnabApiViewModel.h"

namespace quintavel::testing {

// The secret store in memory, every write noted in order.
class NotingSecrets final : public ICredentialStore {
 public:
  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    writes.append(key);
    if (!writable) co_return false;
    values[key] = value;
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    const auto found = values.find(key);
    if (found == values.end()) co_return std::nullopt;
    // A named copy: the stored value must stay in the map.
    std::optional<QString> value = found->second;
    co_return value;
  }

  std::map<QString, QString> values;
  QStringList writes;
  bool writable = true;
};

// The seconds since the epoch of noon UTC on `date`: a posting instant whose local day is that
// date in any time zone within twelve hours of UTC.
inline qint64 NoonUtc(QDate date) {
  return QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
}

// The SimpleFIN and YNAB web-API pages over the real journal folder of BankFileImportScreen, the
// real clients talking to one loopback server that plays both the SimpleFIN bridge (claims under
// "/claim/", the bridge under "/simplefin") and the YNAB API (under "/ynab/v1"), and the secret
// store in memory.
class WebImportScreen : public BankFileImportScreen {
 public:
  WebImportScreen() {
    server.SetHandler([this](const RecordedRequest& request) {
      std::lock_guard lock(mutex_);
      const QString path = request.Path();
      if (path.startsWith(u"/claim/")) return CannedResponse::Text(AccessUrl().toUtf8());
      if (path.startsWith(u"/simplefin/accounts")) return CannedResponse::Json(bridge_json_);
      if (path == u"/ynab/v1/budgets") {
        if (request.Header("Authorization") != "Bearer " + ynab_token_.toUtf8()) {
          return CannedResponse::Json(R"({"error": {"id": "401"}})", 401);
        }
        return CannedResponse::Json(ynab_budgets_json_);
      }
      // One budget's data: an account with one transaction, no categories, no months.
      if (path.startsWith(u"/ynab/v1/budgets/")) {
        if (path.endsWith(u"/accounts")) {
          return CannedResponse::Json(R"({"data": {"accounts": [
              {"id": "acc", "name": "Checking", "type": "checking", "on_budget": true}]}})");
        }
        if (path.endsWith(u"/transactions")) {
          return CannedResponse::Json(R"({"data": {"transactions": [
              {"id": "t1", "date": "2024-03-02", "amount": -12500, "payee_name": "Grocer",
               "account_id": "acc", "account_name": "Checking", "approved": true}]}})");
        }
        if (path.endsWith(u"/categories")) {
          return CannedResponse::Json(R"({"data": {"category_groups": []}})");
        }
        if (path.endsWith(u"/months")) return CannedResponse::Json(R"({"data": {"months": []}})");
      }
      return CannedResponse::Json("{}", 404);
    });
  }

  // Credentials that appear nowhere but in the secret store.
  QString AccessUrl() const {
    return QStringLiteral("http://bridge-user:s3cret-pass@127.0.0.1:%1/simplefin")
        .arg(server.Port());
  }
  QString SetupToken() const {
    return QString::fromLatin1(
        server.Url(QStringLiteral("/claim/one-time")).toString().toUtf8().toBase64());
  }
  void SetBridge(QByteArray json) {
    std::lock_guard lock(mutex_);
    bridge_json_ = std::move(json);
  }
  void SetYnab(QString token, QByteArray budgets_json) {
    std::lock_guard lock(mutex_);
    ynab_token_ = std::move(token);
    ynab_budgets_json_ = std::move(budgets_json);
  }
  // The bridge's requests for transactions (those that ask from a start date).
  std::vector<RecordedRequest> TransactionRequests() const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server.Requests()) {
      if (request.Query().hasQueryItem(QStringLiteral("pending"))) found.push_back(request);
    }
    return found;
  }

  LocalHttpServer server;
  std::shared_ptr<NotingSecrets> secrets = std::make_shared<NotingSecrets>();
  std::shared_ptr<HttpClientFactory> http = std::make_shared<HttpClientFactory>();
  std::shared_ptr<SimpleFinViewModel> simplefin = std::make_shared<SimpleFinViewModel>(
      std::make_shared<SimpleFinService>(http), secrets,
      ImportReviewServices{records, accounts, bus, formatter, rules, config, files});
  std::shared_ptr<YnabApiViewModel> ynab = std::make_shared<YnabApiViewModel>(
      std::make_shared<YnabApiService>(http, formatter, server.Url(QStringLiteral("/ynab/v1"))),
      secrets, records);

 private:
  mutable std::mutex mutex_;
  QByteArray bridge_json_ = R"({"errors": [], "accounts": []})";
  QString ynab_token_;
  QByteArray ynab_budgets_json_ = R"({"data": {"budgets": []}})";
};

}  // namespace quintavel::testing
