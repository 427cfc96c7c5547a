#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "Common/CancellationToken.h"

namespace quintavel {

// Where the browser hands an authorization code back after a redirect sign-in: a one-request
// HTTP server on the loopback address, reached through the program's relay page. One sign-in at
// a time.
class IOAuthCallbackListener {
 public:
  virtual ~IOAuthCallbackListener() = default;

  // Opens a fresh listener on a new loopback port and answers the relay page's address (the
  // redirect URI to send to the forge). Throws when no port can be bound.
  virtual QCoro::Task<QString> StartAndGetRedirectUriAsync(CancellationToken cancel = {}) = 0;
  // Waits for the browser's one request and answers its code. Fails with the forge's error, with
  // a state that is not `expected_state`, or cancelled through `cancel`. Throws
  // InvalidStateError at once when no listener is open.
  virtual QCoro::Task<QString> WaitForCodeAsync(QString expected_state,
                                                CancellationToken cancel = {}) = 0;
  // Closes the listener, if open; safe from any thread, any number of times.
  virtual void StopListener() = 0;
  // Ends the current sign-in: a pending wait ends cancelled and the listener closes.
  virtual void Dispose() = 0;
  // The port of the last start.
  virtual std::optional<int> Port() const = 0;
};

}  // namespace quintavel
