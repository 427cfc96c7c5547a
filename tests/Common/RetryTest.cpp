/*
 * Checks a retry loop that runs an operation, asks a caller-supplied test whether an error
 * deserves another attempt, and waits with doubling pauses in between. The fixture supplies
 * scripted parts: an operation that fails with numbered errors, a test that counts its calls and a
 * delay that records instead of sleeping. They all write to the fixture's counters and lists,
 * which the tests read once the task has ended. Cancellation is tried before, during and between
 * attempts. The last tests cover the pause formula, the cancellation check and the policy's text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Common/Retry.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::WaitFor;

// An error that knows which attempt raised it, so a test can tell the last failure from an earlier
// one.
struct TransientError : std::runtime_error {
  // The message is built from the parameter: the base class is initialised first, when the member
  // of the same name has no value yet.
  explicit TransientError(int attempt)
      : std::runtime_error("transient " + std::to_string(attempt)), attempt(attempt) {}
  int attempt;
};

// The co_return makes this a coroutine, so the exception is raised inside its body and ends up in
// the returned task. The retry loop thus meets it on awaiting, as with a real asynchronous
// failure, and not when it calls the operation.
template <class T>
QCoro::Task<T> Fail(std::exception_ptr error) {
  // Tests that compare addresses depend on this raising the stored exception object itself.
  std::rethrow_exception(error);
  // A void task can't return a value, so each kind needs its own co_return.
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    co_return T{};
  }
}

QCoro::Task<int> Succeed(int value) { co_return value; }

QCoro::Task<> Finish(bool* finished) {
  *finished = true;
  co_return;
}

// A coroutine of its own and not a coroutine lambda: its arguments are copied into the frame and
// don't depend on a closure staying alive.
QCoro::Task<> RecordWait(std::vector<milliseconds>* waits, milliseconds wait,
                         CancellationToken cancel, bool honour_cancel) {
  // Recorded before the token is looked at, so a wait that ends in cancellation is listed too.
  waits->push_back(wait);
  if (honour_cancel) cancel.ThrowIfCancellationRequested();
  co_return;
}

// The address of the exception object inside `error`, to tell "the same error" from a copy.
const void* Address(std::exception_ptr error) {
  // The pointer stays usable after the handler only while someone holds the exception, which the
  // fixture's list does for the errors compared here. An exception not derived from std::exception
  // would leave this function.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return &e;
  }
}

// GoogleTest builds a new fixture for each test, so counts and lists start out empty. The
// callables made here keep a pointer to the fixture and must not be used after the test ends.
class RetryTest : public ::testing::Test {
 protected:
  // Records each wait instead of sleeping; a cancelled token ends it like a real wait.
  Retry::DelayFunction RecordingDelay(bool honour_cancel = true) {
    return [this, honour_cancel](milliseconds wait, CancellationToken cancel) {
      return RecordWait(&waits_, wait, std::move(cancel), honour_cancel);
    };
  }

  // Fails every attempt with a new TransientError carrying the attempt number.
  std::function<QCoro::Task<int>(CancellationToken)> AlwaysFailing() {
    return [this](CancellationToken) {
      // Counted before the error is made, so the first error carries 1.
      ++attempts_;
      // Keeping the exception lets a test compare its address with what reached the caller.
      thrown_.push_back(std::make_exception_ptr(TransientError(attempts_)));
      return Fail<int>(thrown_.back());
    };
  }

  // Gives the same answer to every error and counts how often it was asked.
  std::function<bool(std::exception_ptr)> Accepting(bool answer = true) {
    return [this, answer](std::exception_ptr) {
      ++tests_;
      return answer;
    };
  }

  // Runs of the operation, the first one included.
  int attempts_ = 0;
  // Calls of the retry test, which can be fewer than the failures: the last failure isn't put to
  // it.
  int tests_ = 0;
  std::vector<milliseconds> waits_;
  std::vector<std::exception_ptr> thrown_;
};

TEST_F(RetryTest, DefaultPolicyMakesFourAttemptsAndRaisesTheFourthError) {
  try {
    WaitFor(
        Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(), std::nullopt, {}, RecordingDelay()));
    // FAIL leaves the test at once, so the checks below run only when an error did arrive.
    FAIL() << "no error reached the caller";
  } catch (const TransientError& error) {
    EXPECT_EQ(error.attempt, 4);
    EXPECT_EQ(&error, Address(thrown_.back())) << "the error was copied or wrapped";
  }
  // Four attempts leave three gaps: 500, 1000 and 2000 ms.
  EXPECT_EQ(attempts_, 4);
  EXPECT_EQ(waits_,
            (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(2000)}));
  // The last failure is not put to the test: no attempts remain.
  EXPECT_EQ(tests_, 3);
}

TEST_F(RetryTest, WaitsDoubleUpToTheMaximum) {
  // Ten attempts, a base of 1 s and a maximum of 5 s. The waits run 1, 2, 4, and the next would be
  // 8 but is held at 5, so nine waits end with six of 5 s.
  const RetryPolicy policy{10, seconds(1), seconds(5)};
  EXPECT_THROW(
      WaitFor(Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(), policy, {}, RecordingDelay())),
      TransientError);
  EXPECT_EQ(attempts_, 10);
  EXPECT_EQ(waits_,
            (std::vector<milliseconds>{seconds(1), seconds(2), seconds(4), seconds(5), seconds(5),
                                       seconds(5), seconds(5), seconds(5), seconds(5)}));
}

TEST_F(RetryTest, ReturnsTheValueOfTheFirstSuccessfulAttempt) {
  CancellationTokenSource cts;
  std::vector<bool> got_caller_token;
  auto operation = [&](CancellationToken cancel) {
    // Notes for each attempt whether the token passed in belongs to the caller's source and isn't
    // a fresh one.
    got_caller_token.push_back(cancel.StopToken() == cts.Token().StopToken());
    // Attempts 1 and 2 fail and the third gives 42. Both returns must have the same task type,
    // since the lambda's return type is deduced from them.
    if (++attempts_ < 3) return Fail<int>(std::make_exception_ptr(TransientError(attempts_)));
    return Succeed(42);
  };
  EXPECT_EQ(WaitFor(Retry::ExecuteAsync<int>(operation, Accepting(), std::nullopt, cts.Token(),
                                             RecordingDelay())),
            42);
  EXPECT_EQ(attempts_, 3);
  EXPECT_EQ(waits_, (std::vector<milliseconds>{milliseconds(500), milliseconds(1000)}));
  EXPECT_EQ(got_caller_token, (std::vector<bool>{true, true, true}));
}

TEST_F(RetryTest, VoidOperationIsRetriedToo) {
  bool finished = false;
  auto operation = [&](CancellationToken) {
    // Fails once, then finishes: one wait, at the base delay.
    if (++attempts_ < 2) return Fail<void>(std::make_exception_ptr(TransientError(attempts_)));
    return Finish(&finished);
  };
  WaitFor(Retry::ExecuteAsync<void>(operation, Accepting(), std::nullopt, {}, RecordingDelay()));
  EXPECT_TRUE(finished);
  EXPECT_EQ(attempts_, 2);
  EXPECT_EQ(waits_, std::vector<milliseconds>{milliseconds(500)});
}

TEST_F(RetryTest, AlreadyCancelledTokenNeverRunsTheOperation) {
  CancellationTokenSource cts;
  // Cancelled before the call, so even the first attempt must not start.
  cts.Cancel();
  EXPECT_THROW(WaitFor(Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(), std::nullopt,
                                                cts.Token(), RecordingDelay())),
               OperationCancelled);
  EXPECT_EQ(attempts_, 0);
  EXPECT_TRUE(waits_.empty());
}

TEST_F(RetryTest, RejectedErrorReachesTheCallerAfterOneAttemptWithoutWaiting) {
  try {
    // The test answers no, so the first error comes straight back, as the same object and with no
    // pause.
    WaitFor(Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(false), std::nullopt, {},
                                     RecordingDelay()));
    FAIL() << "no error reached the caller";
  } catch (const TransientError& error) {
    EXPECT_EQ(&error, Address(thrown_.front()));
  }
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(tests_, 1);
  EXPECT_TRUE(waits_.empty());
}

class RetryAttemptLimitTest : public RetryTest, public ::testing::WithParamInterface<int> {};

TEST_P(RetryAttemptLimitTest, PolicyOfOneAttemptOrFewerRunsTheOperationOnce) {
  // Limits below 1 count as 1: the operation runs once even for 0 or -3. With no attempt left, the
  // error isn't put to the test.
  const RetryPolicy policy{GetParam(), milliseconds(500), seconds(10)};
  EXPECT_THROW(
      WaitFor(Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(), policy, {}, RecordingDelay())),
      TransientError);
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(tests_, 0);
  EXPECT_TRUE(waits_.empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, RetryAttemptLimitTest, ::testing::Values(1, 0, -3));

TEST_F(RetryTest, CallerCancellationDuringAnAttemptIsRaisedWithoutAskingTheTest) {
  CancellationTokenSource cts;
  auto operation = [&](CancellationToken cancel) {
    ++attempts_;
    // Cancels the caller's token and then fails with a cancellation, the pair that marks the
    // caller's own wish to stop. The loop must not ask the test, which would accept and start a
    // retry.
    cts.Cancel();
    thrown_.push_back(std::make_exception_ptr(OperationCancelled()));
    return Fail<int>(thrown_.back());
  };
  try {
    WaitFor(Retry::ExecuteAsync<int>(operation, Accepting(), std::nullopt, cts.Token(),
                                     RecordingDelay()));
    FAIL() << "no error reached the caller";
  } catch (const OperationCancelled& error) {
    EXPECT_EQ(&error, Address(thrown_.front())) << "not the attempt's own cancellation";
  }
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(tests_, 0);
  EXPECT_TRUE(waits_.empty());
}

// A cancellation the operation raises on its own (a time-out) while the caller's token is not
// cancelled: the caller's test decides, as for any error.
class RetryOwnCancellationTest : public RetryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RetryOwnCancellationTest, IsAnOrdinaryErrorForTheTestToDecide) {
  // Runs once with each answer. The token stays live throughout, so the cancellation counts as an
  // ordinary error.
  const bool accept = GetParam();
  auto operation = [&](CancellationToken) {
    if (++attempts_ == 1) {
      return Fail<int>(std::make_exception_ptr(OperationCancelled("timed out")));
    }
    return Succeed(7);
  };
  CancellationTokenSource cts;
  auto task = Retry::ExecuteAsync<int>(operation, Accepting(accept), std::nullopt, cts.Token(),
                                       RecordingDelay());
  if (accept) {
    EXPECT_EQ(WaitFor(std::move(task)), 7);
    EXPECT_EQ(attempts_, 2);
    EXPECT_EQ(waits_, std::vector<milliseconds>{milliseconds(500)});
  } else {
    EXPECT_THROW(WaitFor(std::move(task)), OperationCancelled);
    EXPECT_EQ(attempts_, 1);
    EXPECT_TRUE(waits_.empty());
  }
  // One question in both cases: a yes leads to a second attempt that succeeds, a no ends the loop.
  EXPECT_EQ(tests_, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, RetryOwnCancellationTest, ::testing::Bool());

TEST_F(RetryTest, CancellationDuringAWaitStopsAtOnce) {
  // A real wait far longer than the test: only the cancellation can end it.
  const RetryPolicy policy{4, seconds(60), seconds(60)};
  CancellationTokenSource cts;
  // No delay function is passed, so the built-in wait is used and the 60 s are real.
  auto task = Retry::ExecuteAsync<int>(AlwaysFailing(), Accepting(), policy, cts.Token());
  // Pending after exactly one attempt means the loop is now inside its first wait. These must hold
  // before cancelling, or the test would show something else.
  ASSERT_FALSE(task.isReady());
  ASSERT_EQ(attempts_, 1);
  cts.Cancel();
  EXPECT_THROW(WaitFor(std::move(task)), OperationCancelled);
  EXPECT_EQ(attempts_, 1);
}

TEST_F(RetryTest, TokenIsCheckedAgainBeforeEveryAttempt) {
  // The wait ignores the token, so only the check before the second attempt can stop it.
  CancellationTokenSource cts;
  // The error is a TransientError although the token is now cancelled, so it isn't taken for the
  // caller's cancellation: the test is asked, a wait of 500 ms is recorded, and only then does the
  // token check end the loop.
  auto operation = [&](CancellationToken) {
    ++attempts_;
    cts.Cancel();
    return Fail<int>(std::make_exception_ptr(TransientError(attempts_)));
  };
  EXPECT_THROW(WaitFor(Retry::ExecuteAsync<int>(operation, Accepting(), std::nullopt, cts.Token(),
                                                RecordingDelay(/*honour_cancel=*/false))),
               OperationCancelled);
  EXPECT_EQ(attempts_, 1);
  EXPECT_EQ(tests_, 1);
  EXPECT_EQ(waits_, std::vector<milliseconds>{milliseconds(500)});
}

TEST_F(RetryTest, ErrorRaisedByTheTestEscapes) {
  // A fault in the test function replaces the attempt's own error: the caller gets the
  // logic_error, and no wait or further attempt follows.
  auto broken_test = [](std::exception_ptr) -> bool { throw std::logic_error("test broke"); };
  try {
    WaitFor(
        Retry::ExecuteAsync<int>(AlwaysFailing(), broken_test, std::nullopt, {}, RecordingDelay()));
    FAIL() << "no error reached the caller";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "test broke");
  }
  EXPECT_EQ(attempts_, 1);
  EXPECT_TRUE(waits_.empty());
}

// The pause after attempt n is the base times 2^(n-1), at most the maximum. For the default
// policy, attempt 5 gives 500 * 16 = 8000 ms, while attempt 6 would give 16000 and is cut to 10 s.
// With a base of 3 ms, attempt 9 gives 3 * 256 = 768, still under its maximum of 1000.
TEST(RetryComputeBackoffTest, DoublesFromTheBaseAndStopsAtTheMaximum) {
  const RetryPolicy& standard = RetryPolicy::Default();
  const struct {
    RetryPolicy policy;
    int attempt;
    milliseconds expected;
  } cases[] = {
      {standard, 1, milliseconds(500)},
      {standard, 2, milliseconds(1000)},
      {standard, 3, milliseconds(2000)},
      {standard, 5, milliseconds(8000)},
      {standard, 6, seconds(10)},
      // 2^1999 is infinite in double precision; the maximum still bounds it.
      {standard, 2000, seconds(10)},
      {RetryPolicy{10, seconds(1), seconds(5)}, 4, seconds(5)},
      {RetryPolicy{4, milliseconds(0), seconds(10)}, 3, milliseconds(0)},
      {RetryPolicy{4, milliseconds(3), milliseconds(1000)}, 9, milliseconds(768)},
  };
  // A failed row doesn't stop the others; the policy's text and the attempt number say which one
  // it was.
  for (const auto& c : cases) {
    EXPECT_EQ(Retry::ComputeBackoff(c.policy, c.attempt), c.expected)
        << c.policy.ToString().toStdString() << " attempt " << c.attempt;
  }
}

TEST(RetryComputeBackoffTest, NotANumberIsAnArgumentError) {
  // Zero times the infinite 2^1999.
  const RetryPolicy policy{4, milliseconds(0), seconds(10)};
  // The same policy gives 0 ms at attempt 3 in the table above. Only a power too large for a
  // double makes the product undefined, and a maximum can't bound that.
  EXPECT_THROW(Retry::ComputeBackoff(policy, 2000), BadArgumentError);
}

TEST(RetryIsCallerCancellationTest, NeedsBothACancellationAndACancelledToken) {
  CancellationTokenSource cancelled;
  cancelled.Cancel();
  CancellationTokenSource live;
  const auto cancellation = std::make_exception_ptr(OperationCancelled());
  const auto other = std::make_exception_ptr(std::runtime_error("other"));

  EXPECT_TRUE(Retry::IsCallerCancellation(cancellation, cancelled.Token()));
  EXPECT_FALSE(Retry::IsCallerCancellation(cancellation, live.Token()));
  // A default token has no source behind it and so never counts as cancelled.
  EXPECT_FALSE(Retry::IsCallerCancellation(cancellation, CancellationToken()));
  EXPECT_FALSE(Retry::IsCallerCancellation(other, cancelled.Token()));
  // No exception at all is a plain no, even with a cancelled token; rethrowing a null pointer to
  // find its type would be undefined.
  EXPECT_FALSE(Retry::IsCallerCancellation(nullptr, cancelled.Token()));
}

TEST(RetryPolicyTest, DefaultIsOneSharedInstanceOfFourAttempts) {
  const RetryPolicy& policy = RetryPolicy::Default();
  // The same address on each call, so the reference can be kept and isn't a view of a temporary.
  EXPECT_EQ(&policy, &RetryPolicy::Default());
  EXPECT_EQ(policy, (RetryPolicy{4, milliseconds(500), seconds(10)}));
  EXPECT_NE(policy, (RetryPolicy{4, milliseconds(500), seconds(11)}));
}

TEST(RetryPolicyTest, TextIsInRecordStyle) {
  // The fraction appears only when it isn't zero and then has seven digits: half a second ends in
  // .5000000, while ten seconds has none.
  EXPECT_EQ(RetryPolicy::Default().ToString(),
            "RetryPolicy { MaxAttempts = 4, BaseDelay = 00:00:00.5000000, MaxDelay = 00:00:10 }");
  // 25 hours become one day and one hour, with the day before a dot. One millisecond below zero
  // gets a leading minus. The policy prints such values as they are and doesn't reject them.
  EXPECT_EQ((RetryPolicy{-1, std::chrono::hours(25), milliseconds(-1)}).ToString(),
            "RetryPolicy { MaxAttempts = -1, BaseDelay = 1.01:00:00, "
            "MaxDelay = -00:00:00.0010000 }");
}

}  // namespace
}  // namespace quintavel
