/*
 * Stands in for the browser and the forge sign-in service, so a test can see which address was
 * opened and which forge, server and client id a sign-in asked for, with no network. The test
 * shares the object with the card, sets `tokens` and if needed `gate` before the flow runs, and
 * reads `calls` and `opened` afterwards.
 */
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "Application/Contracts/IGitForgeOAuthService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel::testing {

// Notes every address handed to the browser.
class RecordingPlatform final : public IPlatformService {
 public:
  QStringList opened;
  QCoro::Task<Result<QString>> GetStorageRootAsync(CancellationToken) override {
    co_return QString();
  }
  QCoro::Task<Result<Unit>> ChangeStorageRootAsync(CancellationToken) override { co_return Unit{}; }
  void OpenUrl(const QString& url) override { opened.append(url); }
};

// A forge sign-in service that notes what it was asked and answers `tokens`; with `gate` set, the
// device flow's poll and the redirect flow's wait hold until the gate opens or the sign-in is
// cancelled.
class RecordingForgeOAuth final : public IGitForgeOAuthService {
 public:
  struct Call {
    QString kind, forge, server, client_id;
  };
  // Holds the start of each flow only; completing a redirect and polling for a device add nothing.
  std::vector<Call> calls;
  // Left empty, both flows end normally but without a token, which is how a refused or failed
  // grant looks to the caller.
  std::optional<OAuthTokenResult> tokens;
  std::optional<TaskCompletionSource<>> gate;

  QCoro::Task<OAuthRedirectFlowInfo> PrepareRedirectFlowAsync(QString forge, QString server,
                                                              QString client_id,
                                                              CancellationToken) override {
    calls.push_back({QStringLiteral("redirect"), forge, server, client_id});
    co_return OAuthRedirectFlowInfo{QStringLiteral("https://forge.example/authorize"),
                                    QStringLiteral("https://relay.example"), QStringLiteral("v"),
                                    QStringLiteral("s")};
  }
  QCoro::Task<std::optional<OAuthTokenResult>> CompleteRedirectFlowAsync(
      QString, QString, QString, QString, QString, CancellationToken cancel) override {
    co_await Hold(cancel);
    co_return tokens;
  }
  QCoro::Task<DeviceCodeInfo> StartDeviceFlowAsync(QString forge, QString server, QString client_id,
                                                   CancellationToken) override {
    calls.push_back({QStringLiteral("device"), forge, server, client_id});
    co_return DeviceCodeInfo{QStringLiteral("d"), QStringLiteral("WDJB-MJHT"),
                             QStringLiteral("https://github.com/login/device"), 900, 5};
  }
  QCoro::Task<std::optional<OAuthTokenResult>> PollDeviceFlowAsync(
      QString, QString, QString, QString, std::int32_t, CancellationToken cancel) override {
    co_await Hold(cancel);
    co_return tokens;
  }

 private:
  QCoro::Task<> Hold(CancellationToken cancel) {
    if (!gate) co_return;
    // The copy shares its outcome with the gate, so the wait still ends properly if the test
    // clears `gate` meanwhile.
    TaskCompletionSource<> held = *gate;
    // Kept in a local for as long as the wait lasts. The callback holds its own copy and is
    // mutable because cancelling changes that copy.
    auto registration = cancel.Register([held]() mutable { held.TrySetCancelled(); });
    co_await held.Task();
  }
};

}  // namespace quintavel::testing
