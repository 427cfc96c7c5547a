#pragma once

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "Common/SynchronizationContext.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

// A second thread with its own event loop and synchronisation context, like the UI thread.
class ContextThread : public QThread {
 public:
  ContextThread() {
    start();
    ready_.get_future().wait();
  }
  ~ContextThread() override {
    quit();
    wait();
  }

  // Queues `work` on the thread; true once it has run there (false if the thread never got to
  // it, which is what a blocked thread looks like).
  bool Run(std::function<void()> work) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        receiver_,
        [work = std::move(work), done] {
          work();
          done->store(true);
        },
        Qt::QueuedConnection);
    return WaitUntil([&] { return done->load(); });
  }

 protected:
  void run() override {
    ScopedQtSynchronizationContext context;
    receiver_ = context.Context().Receiver();
    ready_.set_value();
    exec();
  }

 private:
  std::promise<void> ready_;
  QObject* receiver_ = nullptr;
};

}  // namespace quintavel::testing
