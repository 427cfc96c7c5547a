#pragma once

#include <memory>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ISimpleFinService.h"
#include "Common/Unit.h"

namespace quintavel {

// The SimpleFIN connection as the screens use it: the access URL, a secret, goes straight from
// the claim into the secret store (under ISimpleFinService::kAccessUrlSecretKey) and from there
// into each fetch, so it is never held by a screen, a setting or a file. Failures have the code
// SimpleFin.
class SimpleFinConnection {
 public:
  SimpleFinConnection(std::shared_ptr<ISimpleFinService> service,
                      std::shared_ptr<ICredentialStore> secrets);

  // Claims an access URL for the setup token and stores it, replacing a previous one.
  QCoro::Task<Result<Unit>> ConnectAsync(QString setup_token, CancellationToken cancel = {});
  // Whether an access URL is stored.
  QCoro::Task<bool> IsConnectedAsync(CancellationToken cancel = {});
  // Forgets the stored access URL.
  QCoro::Task<Result<Unit>> DisconnectAsync(CancellationToken cancel = {});

  QCoro::Task<Result<std::vector<SimpleFinAccount>>> FetchAccountsAsync(
      CancellationToken cancel = {});
  QCoro::Task<Result<std::vector<SimpleFinTransaction>>> FetchTransactionsAsync(
      std::vector<QString> account_ids, std::optional<QDateTime> start,
      CancellationToken cancel = {});

 private:
  QCoro::Task<Result<QString>> StoredAccessUrlAsync(CancellationToken cancel);

  std::shared_ptr<ISimpleFinService> service_;
  std::shared_ptr<ICredentialStore> secrets_;
};

}  // namespace quintavel
