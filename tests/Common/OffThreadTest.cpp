#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <stdexcept>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Common/Result.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

// The work runs on a pool thread; the caller resumes on its own, with the value.
QCoro::Task<int> DoubleOffThread(int value, QThread** worked_on, QThread** resumed_on) {
  auto work = [value, worked_on] {
    *worked_on = QThread::currentThread();
    return value * 2;
  };
  QCoro::Task<int> doubling = RunOnPoolAsync(std::move(work));
  const int doubled = co_await std::move(doubling);
  *resumed_on = QThread::currentThread();
  co_return doubled;
}

TEST(RunOnPoolAsyncTest, RunsOnAPoolThreadAndResumesTheCallerOnItsOwnWithTheValue) {
  QThread* worked_on = nullptr;
  QThread* resumed_on = nullptr;
  EXPECT_EQ(WaitFor(DoubleOffThread(21, &worked_on, &resumed_on)), 42);
  EXPECT_NE(worked_on, QThread::currentThread());
  EXPECT_EQ(resumed_on, QThread::currentThread());
}

TEST(RunOnPoolAsyncTest, TheWorksOwnExceptionReachesTheCallerWithItsTypeAndMessage) {
  // Neither is a QException: a QFuture alone would turn both into QUnhandledException.
  EXPECT_THROW(WaitFor(RunOnPoolAsync([]() -> int { throw std::out_of_range("row 7"); })),
               std::out_of_range);
  try {
    WaitFor(RunOnPoolAsync([] { throw InvalidStateError(QStringLiteral("no journal")); }));
    ADD_FAILURE() << "no exception";
  } catch (const InvalidStateError& error) {
    EXPECT_EQ(error.Message(), "no journal");
  }
}

TEST(RunOnPoolAsyncTest, VoidWorkRunsToItsEndBeforeTheCallerResumes) {
  auto done = std::make_shared<bool>(false);
  WaitFor(RunOnPoolAsync([done] { *done = true; }));
  EXPECT_TRUE(*done);
}

// A thread without a synchronisation context has no loop to resume on: the work runs there at
// once, and the caller's task is done when the call returns.
TEST(RunOnPoolAsyncTest, OnAThreadWithoutAContextTheWorkRunsInlineAndTheTaskEndsAtOnce) {
  QThread* worked_on = nullptr;
  QThread* resumed_on = nullptr;
  QThread* caller = nullptr;
  bool ready = false;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    caller = QThread::currentThread();
    QCoro::Task<int> doubling = DoubleOffThread(21, &worked_on, &resumed_on);
    ready = doubling.isReady();
  }));
  thread->start();
  ASSERT_TRUE(thread->wait(10'000));
  EXPECT_TRUE(ready);
  EXPECT_EQ(worked_on, caller);
  EXPECT_EQ(resumed_on, caller);
}

TEST(RunOnPoolAsyncTest, TheResultFormTurnsTheWorksExceptionIntoAFailureWithTheCode) {
  const Result<int> failed =
      WaitFor(RunOnPoolAsync(ErrorCode::GitService::Commit,
                             []() -> Result<int> { throw std::runtime_error("disk gone"); }));
  ASSERT_FALSE(failed.IsOk());
  EXPECT_EQ(failed.Error().Code, ErrorCode::GitService::Commit);
  EXPECT_EQ(failed.Error().Message, QStringLiteral("disk gone"));
  const Result<int> value =
      WaitFor(RunOnPoolAsync(ErrorCode::GitService::Commit, []() -> Result<int> { return 7; }));
  ASSERT_TRUE(value.IsOk());
  EXPECT_EQ(value.Value(), 7);
}

}  // namespace
}  // namespace quintavel
