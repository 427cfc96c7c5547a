#include "Infrastructure/Import/SimpleFin/SimpleFinConnection.h"

namespace quintavel {

namespace {

Error SimpleFinError(QString message) { return Error{ErrorCode::SimpleFin, std::move(message)}; }

}  // namespace

SimpleFinConnection::SimpleFinConnection(std::shared_ptr<ISimpleFinService> service,
                                         std::shared_ptr<ICredentialStore> secrets)
    : service_(std::move(service)), secrets_(std::move(secrets)) {}

QCoro::Task<Result<Unit>> SimpleFinConnection::ConnectAsync(QString setup_token,
                                                            CancellationToken cancel) {
  Result<QString> access_url =
      co_await service_->ClaimAccessUrlAsync(std::move(setup_token), cancel);
  if (!access_url.IsOk()) co_return access_url.Error();
  const bool stored = co_await secrets_->SetSecretAsync(ISimpleFinService::kAccessUrlSecretKey,
                                                        access_url.Value(), cancel);
  if (!stored) {
    co_return SimpleFinError(
        QStringLiteral("The SimpleFIN access could not be saved in the keychain"));
  }
  co_return Unit{};
}

QCoro::Task<bool> SimpleFinConnection::IsConnectedAsync(CancellationToken cancel) {
  const std::optional<QString> stored =
      co_await secrets_->GetSecretAsync(ISimpleFinService::kAccessUrlSecretKey, cancel);
  co_return stored && !stored->trimmed().isEmpty();
}

QCoro::Task<Result<Unit>> SimpleFinConnection::DisconnectAsync(CancellationToken cancel) {
  const bool cleared =
      co_await secrets_->SetSecretAsync(ISimpleFinService::kAccessUrlSecretKey, QString(), cancel);
  if (!cleared) {
    co_return SimpleFinError(
        QStringLiteral("The SimpleFIN access could not be removed from the keychain"));
  }
  co_return Unit{};
}

QCoro::Task<Result<QString>> SimpleFinConnection::StoredAccessUrlAsync(CancellationToken cancel) {
  const std::optional<QString> stored =
      co_await secrets_->GetSecretAsync(ISimpleFinService::kAccessUrlSecretKey, cancel);
  if (!stored || stored->trimmed().isEmpty()) {
    co_return SimpleFinError(
        QStringLiteral("Not connected to SimpleFIN: claim a setup token first"));
  }
  co_return stored->trimmed();
}

QCoro::Task<Result<std::vector<SimpleFinAccount>>> SimpleFinConnection::FetchAccountsAsync(
    CancellationToken cancel) {
  Result<QString> access_url = co_await StoredAccessUrlAsync(cancel);
  if (!access_url.IsOk()) co_return access_url.Error();
  Result<std::vector<SimpleFinAccount>> accounts =
      co_await service_->FetchAccountsAsync(std::move(access_url).Value(), cancel);
  co_return accounts;
}

QCoro::Task<Result<std::vector<SimpleFinTransaction>>> SimpleFinConnection::FetchTransactionsAsync(
    std::vector<QString> account_ids, std::optional<QDateTime> start, CancellationToken cancel) {
  Result<QString> access_url = co_await StoredAccessUrlAsync(cancel);
  if (!access_url.IsOk()) co_return access_url.Error();
  Result<std::vector<SimpleFinTransaction>> transactions =
      co_await service_->FetchTransactionsAsync(std::move(access_url).Value(),
                                                std::move(account_ids), std::move(start), cancel);
  co_return transactions;
}

}  // namespace quintavel
