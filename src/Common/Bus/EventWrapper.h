#pragma once

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Common/Bus/IMessage.h"
#include "Common/Bus/Subscriber.h"

namespace quintavel {

// The handlers of one message type, in subscription order. The list is immutable and replaced
// with a compare-and-exchange, so subscribing, unsubscribing and publishing from several threads
// need no lock and never lose a change.
class EventWrapper : public std::enable_shared_from_this<EventWrapper> {
 public:
  // A handler as the bus stores it: untyped message in, task out.
  using Handler = std::function<QCoro::Task<>(const IMessage&)>;

  // Appends `handler`; the returned subscriber removes exactly this one (the same handler added
  // twice runs twice and is removed once per subscriber).
  Subscriber Add(Handler handler);

  // Calls every handler of the current snapshot in order on this thread, each until its first
  // wait; the task ends when all handlers' tasks have ended and rethrows the first failure. A
  // handler that throws before giving its task stops the call at once.
  QCoro::Task<> InvokeAsync(const IMessage& message) const;

  bool HasHandlers() const;

 private:
  using HandlerPtr = std::shared_ptr<const Handler>;
  using HandlerList = std::vector<HandlerPtr>;

  void Remove(const HandlerPtr& handler);

  std::atomic<std::shared_ptr<const HandlerList>> handlers_;
};

// A task that has already completed successfully.
QCoro::Task<> CompletedTask();

}  // namespace quintavel
