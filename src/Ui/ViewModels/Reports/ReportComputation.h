#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "Common/OffThread.h"

namespace quintavel {

// Called on the thread a report computes on, just before it computes; tests watch it.
using ReportComputeObserver = std::function<void()>;

// Runs `work` as one item on the global thread pool (RunOnPoolAsync), `observer` first; the
// awaiting coroutine resumes on its own thread with the result, or with the exception `work`
// raised. `work` must own what it reads.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> ComputeOnPoolAsync(F work, ReportComputeObserver observer) {
  return RunOnPoolAsync([work = std::move(work), observer = std::move(observer)]() mutable {
    if (observer) observer();
    return work();
  });
}

}  // namespace quintavel
