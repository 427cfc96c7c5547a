#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Application/ConfigService.h"
#include "Application/ValueObjects/ForgeSettings.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/FakeClock.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

// A fake forge on 127.0.0.1 (the test sets its handler), the secrets and the services a forge
// remote is built with. GitHub's site is the server's root, its API under "/api".
class ForgeRemoteFixture : public ::testing::Test {
 protected:
  static constexpr const char* kId = "remote_f0rge1";

  QString Base() const { return server_.Url(QString()).toString(); }
  ForgeSettings Settings() const {
    ForgeSettings settings;
    settings.GitHubWebUrl = Base();
    settings.GitHubApiUrl = Base() + QStringLiteral("/api");
    settings.GitLabServerUrl = Base();
    settings.GitHubClientId = QStringLiteral("builtin-github");
    settings.GitLabClientId = QStringLiteral("builtin-gitlab");
    return settings;
  }
  void Secret(const QString& key, const QString& value) { secrets_->secrets.insert(key, value); }
  std::optional<QString> StoredSecret(const QString& key) const {
    const auto found = secrets_->secrets.constFind(key);
    if (found == secrets_->secrets.constEnd()) return std::nullopt;
    return *found;
  }
  template <class Remote>
  std::shared_ptr<Remote> Make() {
    return std::make_shared<Remote>(http_, secrets_, config_service_, Settings(), clock_);
  }
  // A remote of kind Remote initialised with `config`; the initialisation must succeed.
  template <class Remote>
  std::shared_ptr<Remote> Initialized(const SyncConfig& config) {
    auto remote = Make<Remote>();
    const Result<> initialized = WaitFor(remote->InitializeAsync(config));
    EXPECT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
    return remote;
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::shared_ptr<MemoryCredentialStore> secrets_ = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<ConfigService> config_service_ = std::make_shared<ConfigService>(bus_);
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
};

}  // namespace quintavel::testing
