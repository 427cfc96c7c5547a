#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "Application/Contracts/IOAuthCallbackListener.h"

namespace quintavel {

// The loopback end of a redirect sign-in: an HTTP server bound to 127.0.0.1 only, on a fresh
// port for each sign-in, that serves requests under "/callback/" until one carries the state the
// flow sent. It reads "code", "error" and "state" from the query and shows the browser a short
// page; a request with another state (or none) gets the error page and changes nothing, so no
// other local program can end the sign-in. The request with the right state hands the code (or
// the forge's error) to the waiting flow and closes the port. The server runs on the event loop of
// the thread that starts it, which must have one; the waiting flow resumes on its own
// synchronisation context.
class DesktopOAuthCallbackListener final : public IOAuthCallbackListener {
 public:
  static constexpr const char* kDefaultRelayUrl = "https://quintavel.app/auth/callback";
  static constexpr const char* kCompleteMessage = "Authorization complete. You can close this tab.";

  // `relay_url`: the relay page that forwards the forge's redirect to this listener.
  explicit DesktopOAuthCallbackListener(QString relay_url = QString::fromLatin1(kDefaultRelayUrl));
  ~DesktopOAuthCallbackListener() override;
  DesktopOAuthCallbackListener(const DesktopOAuthCallbackListener&) = delete;
  DesktopOAuthCallbackListener& operator=(const DesktopOAuthCallbackListener&) = delete;

  QCoro::Task<QString> StartAndGetRedirectUriAsync(CancellationToken cancel = {}) override;
  QCoro::Task<QString> WaitForCodeAsync(QString expected_state,
                                        CancellationToken cancel = {}) override;
  void StopListener() override;
  void Dispose() override;
  std::optional<int> Port() const override;

  // The page the browser is shown: `message` HTML-encoded in one paragraph.
  static QByteArray RenderPage(const QString& message);

  struct Session;

 private:
  static int FindFreePort();

  QString relay_url_;
  mutable std::mutex mutex_;
  std::shared_ptr<Session> session_;
  std::optional<int> port_;
};

}  // namespace quintavel
