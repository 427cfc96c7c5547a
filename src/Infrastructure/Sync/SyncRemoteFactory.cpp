#include "Infrastructure/Sync/SyncRemoteFactory.h"

#include <variant>

#include "Infrastructure/Sync/Remotes/DropboxRemote.h"
#include "Infrastructure/Sync/Remotes/GenericGitRemote.h"
#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"
#include "Infrastructure/Sync/Remotes/GitLabForgeRemote.h"
#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"
#include "Infrastructure/Sync/Remotes/S3Remote.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"

namespace quintavel {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

SyncRemoteFactory::SyncRemoteFactory(std::shared_ptr<IHttpClientFactory> http,
                                     std::shared_ptr<ICredentialStore> secrets,
                                     std::shared_ptr<ConfigService> config_service,
                                     ForgeSettings forge_settings, DropboxSettings dropbox_settings)
    : http_(std::move(http)),
      secrets_(std::move(secrets)),
      config_service_(std::move(config_service)),
      forge_settings_(std::move(forge_settings)),
      dropbox_settings_(std::move(dropbox_settings)) {}

std::shared_ptr<ISyncRemote> SyncRemoteFactory::Create(const SyncConfig& config) {
  return std::visit(Overloaded{
                        [this](const GenericGitSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<GenericGitRemote>(secrets_);
                        },
                        [this](const GitHubSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<GitHubForgeRemote>(
                              http_, secrets_, config_service_, forge_settings_);
                        },
                        [this](const GitLabSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<GitLabForgeRemote>(
                              http_, secrets_, config_service_, forge_settings_);
                        },
                        [this](const GiteaSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<GiteaForgeRemote>(
                              http_, secrets_, config_service_, forge_settings_);
                        },
                        [this](const S3SyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<S3Remote>(http_, secrets_);
                        },
                        [this](const WebDavSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<WebDavRemote>(http_, secrets_);
                        },
                        [this](const SftpSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<SftpRemote>(secrets_);
                        },
                        [this](const DropboxSyncConfig&) -> std::shared_ptr<ISyncRemote> {
                          return std::make_shared<DropboxRemote>(http_, secrets_,
                                                                 dropbox_settings_);
                        },
                    },
                    config.Value());
}

}  // namespace quintavel
