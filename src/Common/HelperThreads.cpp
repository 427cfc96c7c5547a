#include "Common/HelperThreads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace quintavel {

namespace {

struct Helpers {
  std::mutex mutex;
  std::vector<std::function<void()>> stops;  // in the order the helpers were made
  bool routine_added = false;
};

Helpers& Registered() {
  // Never destroyed: a helper made after the others went may still register at exit.
  static auto* helpers = new Helpers();
  return *helpers;
}

void StopAll() {
  std::vector<std::function<void()>> stops;
  {
    Helpers& helpers = Registered();
    std::lock_guard lock(helpers.mutex);
    stops.swap(helpers.stops);
    helpers.routine_added = false;
  }
  // The latest first: a helper made later may use an earlier one while it stops.
  std::reverse(stops.begin(), stops.end());
  for (const auto& stop : stops) stop();
}

void StopWithApplication(std::function<void()> stop) {
  Helpers& helpers = Registered();
  std::lock_guard lock(helpers.mutex);
  helpers.stops.push_back(std::move(stop));
  if (!helpers.routine_added) {
    helpers.routine_added = true;
    qAddPostRoutine(&StopAll);
  }
}

}  // namespace

HelperThread::HelperThread(const QString& name)
    : thread_(std::make_unique<QThread>()), receiver_(std::make_unique<QObject>()) {
  thread_->setObjectName(name);
  thread_->start();
  receiver_->moveToThread(thread_.get());
  StopWithApplication([this] { Stop(); });
}

HelperThread::~HelperThread() {
  Stop();
  // The thread has ended (or was never left by this process's exit): the receiver goes first.
  receiver_.reset();
}

void HelperThread::Stop() {
  if (!thread_->isRunning()) return;
  if (QThread::currentThread() == thread_.get()) {
    thread_->quit();
    return;
  }
  // Posted work runs in order, so this returns once everything posted before it is done.
  QMetaObject::invokeMethod(
      receiver_.get(), [] {}, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

HelperPool::HelperPool(int max_threads) {
  pool_.setMaxThreadCount(max_threads);
  StopWithApplication([this] { Stop(); });
}

HelperPool::~HelperPool() { Stop(); }

void HelperPool::Stop() {
  pool_.clear();
  pool_.waitForDone();
}

}  // namespace quintavel
