#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Common/CommitScheduler.h"
#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WaitFor;
using testing::WaitUntil;

// Records every step; the commit step can be held open with a gate, and any step can be told to
// fail.
class CommitSchedulerTest : public ::testing::Test {
 protected:
  CommitScheduler MakeScheduler() {
    return CommitScheduler(
        [this](QString message) -> QCoro::Task<> {
          commit_threads_.push_back(std::this_thread::get_id());
          commits_started_ << message;
          if (commit_gate_) {
            auto gate = *commit_gate_;
            commit_gate_.reset();
            co_await gate.Task();
          }
          if (fail_next_commit_) {
            fail_next_commit_ = false;
            throw std::runtime_error("commit failed");
          }
          commits_ << message;
        },
        [this](QString message) -> QCoro::Task<> {
          if (fail_before_) throw std::runtime_error("cannot write pending message");
          before_ << message;
          co_return;
        },
        [this]() -> QCoro::Task<> {
          ++after_count_;
          if (on_after_) on_after_();
          co_return;
        });
  }

  QStringList commits_started_;
  QStringList commits_;
  QStringList before_;
  int after_count_ = 0;
  std::vector<std::thread::id> commit_threads_;
  std::optional<TaskCompletionSource<>> commit_gate_;
  bool fail_next_commit_ = false;
  bool fail_before_ = false;
  std::function<void()> on_after_;
};

TEST_F(CommitSchedulerTest, BurstOnTheUiThreadGivesOneCommitWithTheLatestMessage) {
  CommitScheduler scheduler = MakeScheduler();
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("A")));
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("B")));
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("C")));
  EXPECT_THAT(commits_, IsEmpty()) << "the drain is posted, not run inline";

  ASSERT_TRUE(WaitUntil([&] { return after_count_ == 1; }));
  testing::DrainEvents();
  EXPECT_THAT(commits_, ElementsAre("C"));
  EXPECT_THAT(before_, ElementsAre("A", "B", "C"));
  EXPECT_EQ(after_count_, 1);
}

TEST_F(CommitSchedulerTest, RequestDuringACommitGivesExactlyOneMoreCommit) {
  CommitScheduler scheduler = MakeScheduler();
  TaskCompletionSource<> gate;
  commit_gate_ = gate;
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("A")));
  ASSERT_TRUE(WaitUntil([&] { return commits_started_.size() == 1; }));

  WaitFor(scheduler.ScheduleAsync(QStringLiteral("B")));
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("C")));
  EXPECT_EQ(after_count_, 0);
  gate.SetResult();

  ASSERT_TRUE(WaitUntil([&] { return after_count_ == 1; }));
  testing::DrainEvents();
  EXPECT_THAT(commits_, ElementsAre("A", "C"));
  EXPECT_THAT(before_, ElementsAre("A", "B", "C"));
  EXPECT_EQ(after_count_, 1) << "the pending file goes only once its latest message is committed";
}

TEST_F(CommitSchedulerTest, RequestDuringTheAfterStepLeadsToOneMoreCommit) {
  CommitScheduler scheduler = MakeScheduler();
  on_after_ = [&] {
    on_after_ = nullptr;
    auto task = scheduler.ScheduleAsync(QStringLiteral("late"));
  };
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("first")));
  ASSERT_TRUE(WaitUntil([&] { return after_count_ == 2; }));
  EXPECT_THAT(commits_, ElementsAre("first", "late"));
}

TEST_F(CommitSchedulerTest, RequestOnAThreadWithoutContextCommitsAtOnceWithoutSteps) {
  CommitScheduler scheduler = MakeScheduler();
  std::thread::id worker_id;
  bool ready_on_return = false;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    auto task = scheduler.ScheduleAsync(QStringLiteral("W"));
    ready_on_return = task.isReady();
  });
  worker.join();

  EXPECT_TRUE(ready_on_return);
  EXPECT_THAT(commits_, ElementsAre("W"));
  ASSERT_EQ(commit_threads_.size(), 1u);
  EXPECT_EQ(commit_threads_[0], worker_id);
  testing::DrainEvents();
  EXPECT_THAT(before_, IsEmpty());
  EXPECT_EQ(after_count_, 0);
}

TEST_F(CommitSchedulerTest, FailingBeforeStepFailsTheRequestAndPostsNoDrain) {
  CommitScheduler scheduler = MakeScheduler();
  fail_before_ = true;
  EXPECT_THROW(WaitFor(scheduler.ScheduleAsync(QStringLiteral("A"))), std::runtime_error);
  testing::DrainEvents();
  EXPECT_THAT(commits_started_, IsEmpty());
}

TEST_F(CommitSchedulerTest, FailedCommitKeepsThePendingMessageAndTheNextRequestCommits) {
  testing::ScopedUnobservedExceptions unobserved;
  CommitScheduler scheduler = MakeScheduler();
  fail_next_commit_ = true;
  WaitFor(scheduler.ScheduleAsync(QStringLiteral("A")));
  ASSERT_TRUE(WaitUntil([&] { return !unobserved.Errors().empty(); }));
  EXPECT_EQ(ExceptionMessage(unobserved.Errors().front()), "commit failed");
  EXPECT_EQ(after_count_, 0) << "the pending-commit file must stay";

  WaitFor(scheduler.ScheduleAsync(QStringLiteral("B")));
  ASSERT_TRUE(WaitUntil([&] { return after_count_ == 1; }));
  EXPECT_THAT(commits_, ElementsAre("B"));
  EXPECT_EQ(unobserved.Errors().size(), 1u);
}

// The owner stops the scheduler before it goes away: a drain already posted or one whose commit
// is running calls no further step of it.
TEST_F(CommitSchedulerTest, StopLeavesPostedAndRunningDrainsWithoutFurtherSteps) {
  {
    CommitScheduler scheduler = MakeScheduler();
    WaitFor(scheduler.ScheduleAsync(QStringLiteral("posted")));
    scheduler.Stop();
    testing::DrainEvents();
    EXPECT_THAT(commits_started_, IsEmpty());
    EXPECT_THAT(before_, ElementsAre("posted"));
  }
  {
    CommitScheduler scheduler = MakeScheduler();
    TaskCompletionSource<> gate;
    commit_gate_ = gate;
    WaitFor(scheduler.ScheduleAsync(QStringLiteral("running")));
    ASSERT_TRUE(WaitUntil([&] { return scheduler.IsCommitting(); }));
    WaitFor(scheduler.ScheduleAsync(QStringLiteral("queued")));
    scheduler.Stop();
    gate.SetResult();
    ASSERT_TRUE(WaitUntil([&] { return !scheduler.IsCommitting(); }));
    testing::DrainEvents();
    EXPECT_THAT(commits_, ElementsAre("running"));
    EXPECT_EQ(after_count_, 0);
  }
}

}  // namespace
}  // namespace quintavel
