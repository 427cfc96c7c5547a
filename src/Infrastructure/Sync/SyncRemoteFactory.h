#pragma once

#include <memory>

#include "Application/ConfigService.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/ISyncRemoteFactory.h"
#include "Application/ValueObjects/DropboxSettings.h"
#include "Application/ValueObjects/ForgeSettings.h"

namespace quintavel {

// Builds a new, uninitialised remote for a configuration. Remotes read their secrets from the
// secret store in their own InitializeAsync and hand them to git or HTTP only in memory; nothing
// here writes a secret anywhere.
class SyncRemoteFactory final : public ISyncRemoteFactory {
 public:
  // `config_service` is this factory's own instance of the CORS-proxy setting; `forge_settings`
  // the public forge sites and the program's OAuth client ids; `dropbox_settings` Dropbox's
  // addresses and the program's app key.
  SyncRemoteFactory(std::shared_ptr<IHttpClientFactory> http,
                    std::shared_ptr<ICredentialStore> secrets,
                    std::shared_ptr<ConfigService> config_service,
                    ForgeSettings forge_settings = {}, DropboxSettings dropbox_settings = {});

  std::shared_ptr<ISyncRemote> Create(const SyncConfig& config) override;

 private:
  std::shared_ptr<IHttpClientFactory> http_;
  std::shared_ptr<ICredentialStore> secrets_;
  std::shared_ptr<ConfigService> config_service_;
  ForgeSettings forge_settings_;
  DropboxSettings dropbox_settings_;
};

}  // namespace quintavel
