#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

namespace quintavel {

// Folds commit requests. On a thread with a synchronisation context (the UI thread) a request is
// taken at once and one posted drain commits the latest message, again while new requests keep
// arriving; on a thread without one it commits at once. Knows nothing of git: its owner gives it
// the commit step, a step run before each request is taken (write the pending message) and a step
// run once a drain has committed the latest message (delete it), and optionally a hold on itself
// that a drain keeps until it ends, so that the owner never goes away under a running commit.
class CommitScheduler {
 public:
  using MessageStep = std::function<QCoro::Task<>(QString)>;
  using Step = std::function<QCoro::Task<>()>;
  using Hold = std::function<std::shared_ptr<const void>()>;

  CommitScheduler(MessageStep commit, MessageStep before, Step after, Hold hold = {});

  // On a context thread: completes once the before step has run and a drain is posted or already
  // pending; the caller does not learn how the commit goes. Without a context: completes when the
  // commit has completed.
  QCoro::Task<> ScheduleAsync(QString message);

  // From now on no drain starts a commit or an after step; a request not yet committed keeps
  // only what its before step recorded. The owner calls this before it goes away, as posted
  // drains share the state and would otherwise call into it.
  void Stop();
  // Whether a commit step is running (its owner must outlive it, or give a hold).
  bool IsCommitting() const;

 private:
  struct State;
  static QCoro::Task<> DrainAsync(std::shared_ptr<State> state);

  // Shared with posted drains, so a drain never outlives what it works on.
  std::shared_ptr<State> state_;
};

}  // namespace quintavel
