#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>

#include "Infrastructure/Http/HttpMessageHandler.h"

namespace quintavel {

// The last stage of every client: sends the request with Qt Network.
//
// A QNetworkAccessManager belongs to the thread that made it, so every transfer runs on one
// network thread of the process, each handler with its own manager there (its own connections and
// cookies). A caller on any thread gets its answer back on its own thread: through its
// synchronisation context when it has one, else through a queued call to that thread, which must
// then run an event loop while it waits (as a blocking helper on a pool thread does).
//
// The whole transfer is bounded by HttpRequest::Timeout (none when it is zero or less); a time-out
// and a cancellation abort the transfer. An answer with any status code is a success. Redirects
// are followed (up to 20) as browsers do, except from https to http, and the credentials of a
// request (Authorization, Cookie) never follow it to another origin. A header
// given twice is sent once with both values joined by ", " (Qt keeps one line per name), which
// HTTP reads as the same thing. Failure messages name the address without its query, so keys sent
// as query values never reach a message.
class QtNetworkHandler final : public HttpMessageHandler,
                               public std::enable_shared_from_this<QtNetworkHandler> {
 public:
  QtNetworkHandler();
  // Fails the transfers still running and lets the network thread drop the manager.
  ~QtNetworkHandler() override;
  QtNetworkHandler(const QtNetworkHandler&) = delete;
  QtNetworkHandler& operator=(const QtNetworkHandler&) = delete;

  QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                              CancellationToken cancel) override;

  // The address as failure messages show it: no user information, query or fragment.
  static QString AddressForMessages(const QUrl& url);

 private:
  struct Exchange;
  struct State;
  static void Start(std::shared_ptr<State> state, std::shared_ptr<Exchange> exchange,
                    HttpRequest request);

  std::shared_ptr<State> state_;
};

}  // namespace quintavel
