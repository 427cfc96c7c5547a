#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <utility>

#include "Common/SynchronizationContext.h"

namespace quintavel {

// Runs file parsing that blocks: on the thread pool when the caller has a synchronisation context
// (and so resumes on its own thread), inline on a thread without one (already a worker, with no
// event loop to come back to). `work` must not throw; it reports failures in its value.
template <class T>
QCoro::Task<T> RunBlockingWork(std::function<T()> work) {
  if (!SynchronizationContext::Current()) co_return work();
  QFuture<T> future = QtConcurrent::run(std::move(work));
  co_return co_await future;
}

}  // namespace quintavel
