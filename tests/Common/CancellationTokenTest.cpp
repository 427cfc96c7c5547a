#include <gtest/gtest.h>

#include <thread>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"

namespace quintavel {
namespace {

TEST(CancellationTokenTest, RegisterRunsAtOnceWhenAlreadyCancelled) {
  CancellationTokenSource cts;
  cts.Cancel();
  int runs = 0;
  std::thread::id ran_on;
  auto registration = cts.Token().Register([&] {
    ++runs;
    ran_on = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(CancellationTokenTest, RegisterRunsOnceWhenCancelledLater) {
  CancellationTokenSource cts;
  int runs = 0;
  std::thread::id ran_on;
  auto registration = cts.Token().Register([&] {
    ++runs;
    ran_on = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, 0);

  std::thread::id cancelling_thread;
  std::thread canceller([&] {
    cancelling_thread = std::this_thread::get_id();
    cts.Cancel();
  });
  canceller.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ran_on, cancelling_thread);
  cts.Cancel();
  EXPECT_EQ(runs, 1);
}

TEST(CancellationTokenTest, DroppedRegistrationDoesNotRun) {
  CancellationTokenSource cts;
  int runs = 0;
  {
    auto destroyed = cts.Token().Register([&] { ++runs; });
  }
  auto disposed = cts.Token().Register([&] { ++runs; });
  disposed.Dispose();
  auto kept = cts.Token().Register([&] { runs += 10; });
  cts.Cancel();
  EXPECT_EQ(runs, 10);
}

TEST(CancellationTokenTest, ThrowIfCancellationRequestedFollowsTheSource) {
  CancellationTokenSource cts;
  const CancellationToken token = cts.Token();
  EXPECT_TRUE(token.CanBeCancelled());
  EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
  cts.Cancel();
  EXPECT_TRUE(token.IsCancellationRequested());
  EXPECT_TRUE(cts.IsCancellationRequested());
  EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCancelled);
}

TEST(CancellationTokenTest, DefaultTokenIsNeverCancelled) {
  const CancellationToken token;
  EXPECT_FALSE(token.CanBeCancelled());
  EXPECT_FALSE(token.IsCancellationRequested());
  EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
  bool ran = false;
  auto registration = CancellationToken::None().Register([&] { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quintavel
