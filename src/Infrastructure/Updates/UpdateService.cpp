/*
 * Runs the check, download and apply sequence over the injected updater and publishes where it
 * stands through a few fields guarded by one mutex. A check, asked for directly or by the
 * background loop, waits its turn on the async lock, stores what it found, downloads it and raises
 * a state change after each step with the mutex released. Applying needs both a held update and a
 * finished download. Destruction cancels the loop and waits for its thread.
 */
#include "Infrastructure/Updates/UpdateService.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QStringList>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"

namespace quintavel {

// Entries are weak: the subscription handed to the caller owns the function, so dropping it
// unsubscribes.
struct UpdateService::Handlers {
  std::mutex mutex;
  std::vector<std::weak_ptr<std::function<void()>>> list;
};

UpdateService::UpdateService(std::shared_ptr<IApplicationUpdater> updater, Options options)
    : updater_(std::move(updater)), options_(options), handlers_(std::make_shared<Handlers>()) {}

UpdateService::~UpdateService() {
  // Cancel comes first: the thread's event loop quits only once the background loop has ended, so
  // waiting without it would block.
  stop_.Cancel();
  if (loop_thread_) {
    loop_thread_->wait();
    loop_thread_.reset();
  }
}

QString UpdateService::NormalizeVersion(const QString& version) {
  static const QRegularExpression kNumbers(QStringLiteral("^v?(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const QRegularExpressionMatch match = kNumbers.match(version.trimmed());
  if (!match.hasMatch()) return QStringLiteral("0.0.0");
  QStringList parts;
  for (int i = 1; i <= 3; ++i) {
    const QString part = match.captured(i);
    // Going through a number drops leading zeros ("07" becomes "7"); a part too large for 64 bits
    // becomes 0.
    parts << (part.isEmpty() ? QStringLiteral("0") : QString::number(part.toULongLong()));
  }
  return parts.join(u'.');
}

QString UpdateService::CurrentVersion() const {
  return NormalizeVersion(updater_->RunningVersion());
}

std::optional<QString> UpdateService::AvailableVersion() const {
  std::lock_guard lock(mutex_);
  if (!held_) return std::nullopt;
  return held_->Version;
}

bool UpdateService::IsInstalled() const { return updater_->IsInstalled(); }

bool UpdateService::IsUpdateAvailable() const {
  std::lock_guard lock(mutex_);
  return held_.has_value();
}

bool UpdateService::IsDownloading() const {
  std::lock_guard lock(mutex_);
  return is_downloading_;
}

int UpdateService::DownloadProgress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

bool UpdateService::IsUpdateReady() const {
  std::lock_guard lock(mutex_);
  return is_update_ready_;
}

IUpdateService::Subscription UpdateService::SubscribeUpdateStateChanged(
    std::function<void()> handler) {
  auto held = std::make_shared<std::function<void()>>(std::move(handler));
  std::lock_guard lock(handlers_->mutex);
  handlers_->list.push_back(held);
  return held;
}

void UpdateService::RaiseUpdateStateChanged() {
  std::vector<std::shared_ptr<std::function<void()>>> alive;
  {
    // Handlers are locked into strong pointers here and called after the mutex is released, so a
    // handler may itself subscribe without a deadlock and cannot be destroyed during its call.
    std::lock_guard lock(handlers_->mutex);
    std::erase_if(handlers_->list, [](const auto& handler) { return handler.expired(); });
    for (const auto& handler : handlers_->list) {
      if (auto locked = handler.lock()) alive.push_back(std::move(locked));
    }
  }
  for (const auto& handler : alive) (*handler)();
}

QCoro::Task<> UpdateService::CheckForUpdatesAsync(CancellationToken cancel) {
  if (!updater_->IsInstalled()) co_return;
  // Held until the coroutine ends, so the turn also passes on when the check throws.
  AsyncLock::Releaser turn = co_await check_lock_.LockAsync(cancel);
  co_await CheckCoreAsync(cancel);
}

QCoro::Task<> UpdateService::CheckCoreAsync(CancellationToken cancel) {
  std::optional<ApplicationUpdate> found = co_await updater_->CheckForUpdatesAsync(cancel);
  {
    std::lock_guard lock(mutex_);
    // An empty result is stored too, which drops an update held from an earlier check.
    held_ = found;
  }
  RaiseUpdateStateChanged();
  if (!found) co_return;

  {
    std::lock_guard lock(mutex_);
    is_downloading_ = true;
    progress_ = 0;
  }
  RaiseUpdateStateChanged();
  // Kept for later so that the downloading flag is cleared and subscribers are told before the
  // caller sees the exception.
  std::exception_ptr failure;
  try {
    std::function<void(int)> progress = [this](int percent) {
      std::lock_guard lock(mutex_);
      progress_ = percent;
    };
    co_await updater_->DownloadUpdatesAsync(*found, std::move(progress), cancel);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    is_downloading_ = false;
    if (!failure) is_update_ready_ = true;
  }
  RaiseUpdateStateChanged();
  if (failure) std::rethrow_exception(failure);
}

void UpdateService::ApplyUpdateAndRestart() {
  std::optional<ApplicationUpdate> update;
  {
    std::lock_guard lock(mutex_);
    if (!held_ || !is_update_ready_) return;
    // Copied so that the updater, which may end the process, runs without the mutex held.
    update = held_;
  }
  updater_->ApplyUpdatesAndRestart(*update);
}

void UpdateService::StartBackgroundUpdates(CancellationToken cancel) {
  if (!updater_->IsInstalled() || loop_thread_) return;
  // The loop's own thread runs an event loop, so the network answers and the timers of its
  // waits come back to it.
  loop_thread_.reset(QThread::create([this, cancel] {
    ScopedQtSynchronizationContext context;
    QEventLoop loop;
    // The coroutine gets its values as parameters, which its frame keeps; captures would die with
    // the temporary lambda at the end of this statement.
    FireAndForget(
        [](UpdateService* service, CancellationToken outer, QEventLoop* events) -> QCoro::Task<> {
          try {
            co_await service->BackgroundLoopAsync(std::move(outer));
          } catch (...) {
            // Only a cancelled wait ends the loop.
          }
          events->quit();
        }(this, cancel, &loop));
    loop.exec();
  }));
  loop_thread_->start();
}

QCoro::Task<> UpdateService::BackgroundLoopAsync(CancellationToken outer) {
  // Either the caller's cancellation or the service's end stops the loop.
  CancellationTokenSource linked;
  // Both registrations refer to `linked`, so they are declared after it and destroyed before it.
  CancellationTokenRegistration from_caller = outer.Register([&linked] { linked.Cancel(); });
  CancellationTokenRegistration from_service =
      stop_.Token().Register([&linked] { linked.Cancel(); });
  const CancellationToken cancel = linked.Token();
  while (!cancel.IsCancellationRequested()) {
    try {
      co_await CheckForUpdatesAsync(cancel);
    } catch (...) {
      // Tried again at the next turn.
    }
    // Outside the try block on purpose: a failed check just waits for the next interval, while a
    // cancelled wait throws out of the loop.
    co_await Delay(options_.CheckInterval, cancel);
  }
}

}  // namespace quintavel
