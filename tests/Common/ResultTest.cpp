/*
 * Checks a result type that holds either a value or an error: how it is built, read, compared and
 * printed, and how Catch and CatchAsync turn exceptions into failures. Reading the side that isn't
 * there raises InvalidStateError, whose message a helper collects for comparison. The asynchronous
 * tests drive a completion source by hand: they start the call while its task is pending,
 * complete, fail or cancel the source, and then wait for the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Common/Exceptions.h"
#include "Common/Result.h"
#include "Common/TaskCompletionSource.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

// Runs the action and gives back the message of the InvalidStateError it raises. An exception of
// another type passes through and fails the calling test; if none is raised, a failure is recorded
// and the text is null, so the caller's comparison fails as well.
template <class F>
QString InvalidOperationMessage(F&& action) {
  try {
    action();
  } catch (const InvalidStateError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no InvalidStateError";
  return {};
}

const Error kDiskFull{ErrorCode::FileSystem::WriteAllText, QStringLiteral("disk full")};

TEST(ResultTest, ReadingTheWrongSideRaisesWithTheExactMessage) {
  const Result<int> failure = kDiskFull;
  const Result<int> success = 7;
  EXPECT_EQ(InvalidOperationMessage([&] { (void)failure.Value(); }),
            "Cannot access value of failed result: disk full");
  // The same read on a temporary, where an overload for rvalues could behave differently from the
  // one for named objects.
  EXPECT_EQ(InvalidOperationMessage([&] { (void)Result<int>(kDiskFull).Value(); }),
            "Cannot access value of failed result: disk full");
  EXPECT_EQ(InvalidOperationMessage([&] { (void)success.Error(); }),
            "Cannot access error of successful result");
  EXPECT_EQ(InvalidOperationMessage([&] { (void)Result<int>(7).Error(); }),
            "Cannot access error of successful result");
}

TEST(ResultTest, DefaultIsASuccessHoldingTheDefaultValue) {
  const Result<> unit;
  EXPECT_TRUE(unit.IsOk());
  EXPECT_EQ(unit.Value(), Unit::Value);

  const Result<QString> text;
  EXPECT_TRUE(text.IsOk());
  EXPECT_TRUE(text.Value().isNull());
}

// Both returns rely on implicit conversion: an Error becomes a failure and an int becomes a
// success, with no factory call.
Result<int> ParseDigit(QChar c) {
  if (!c.isDigit()) return Error{ErrorCode::CsvImporter, QStringLiteral("not a digit")};
  return c.digitValue();
}

TEST(ResultTest, ValuesAndErrorsConvertWhereAResultIsExpected) {
  EXPECT_EQ(ParseDigit(u'4').Value(), 4);
  const Result<int> failure = ParseDigit(u'x');
  ASSERT_FALSE(failure.IsOk());
  EXPECT_EQ(failure.Error(), (Error{ErrorCode::CsvImporter, QStringLiteral("not a digit")}));
  EXPECT_EQ(failure.ToString(), "0");  // a failure still holds T's default value

  // A value of another type that converts to T.
  struct Base {
    virtual ~Base() = default;
  };
  struct Derived : Base {};
  // Two conversions are needed here: shared_ptr<Derived> to shared_ptr<const Base>, and that to a
  // Result. The language chains only one user-defined conversion implicitly, so Result itself has
  // to accept types that convert to T.
  const Result<std::shared_ptr<const Base>> pointer = std::make_shared<Derived>();
  EXPECT_TRUE(pointer.IsOk());
  EXPECT_NE(pointer.Value(), nullptr);
}

TEST(ResultTest, OkAndFailMakeEachSide) {
  EXPECT_EQ(Result<QString>::Ok(QStringLiteral("a")).Value(), "a");
  EXPECT_EQ(Result<QString>::Fail(kDiskFull).Error(), kDiskFull);
}

TEST(ResultTest, EqualityNeedsEqualValuesAndEqualErrors) {
  EXPECT_EQ(Result<int>(3), Result<int>::Ok(3));
  EXPECT_NE(Result<int>(3), Result<int>(4));
  EXPECT_EQ(Result<int>(kDiskFull), Result<int>::Fail(kDiskFull));
  // The message is the same on both sides, so equality must look at more of the error than its
  // text.
  EXPECT_NE(Result<int>(kDiskFull), Result<int>(Error::NotFound(QStringLiteral("disk full"))));
  // Both hold 0, but one is a failure.
  EXPECT_NE(Result<int>(0), Result<int>(kDiskFull));
  EXPECT_EQ(Result<>(), Result<>::Ok(Unit::Value));
}

// The text comes from the stored value alone and doesn't tell a failure from a success: a failed
// Result<QString> prints its default, empty string.
TEST(ResultTest, PrintsTheStoredValue) {
  EXPECT_EQ(Result<int>(-42).ToString(), "-42");
  EXPECT_EQ(Result<bool>(true).ToString(), "True");
  EXPECT_EQ(Result<>().ToString(), "Unit { }");
  EXPECT_EQ(Result<QString>(kDiskFull).ToString(), "");
}

TEST(ResultTest, CatchTurnsAnyExceptionIntoAFailureWithTheCode) {
  const ErrorCode code = ErrorCode::OfxImporter;

  // Work that returns nothing gives a success holding the unit value.
  EXPECT_EQ(Result<>::Catch(code, [] {}), Result<>());
  EXPECT_EQ(Result<int>::Catch(code, [] { return 5; }), Result<int>(5));

  EXPECT_EQ(Result<>::Catch(code, [] { throw std::runtime_error("bad header"); }),
            Result<>(Error{code, QStringLiteral("bad header")}));
  EXPECT_EQ(Result<int>::Catch(code, []() -> int { throw OperationCancelled(); }),
            Result<int>(Error{code, QStringLiteral("The operation was canceled.")}));
  // An int carries no message to copy, so only the failure itself is checked. It shows that the
  // catch isn't limited to standard exceptions.
  EXPECT_FALSE(Result<int>::Catch(code, []() -> int { throw 42; }).IsOk());
}

TEST(ResultTest, CatchAsyncGivesTheTaskValue) {
  TaskCompletionSource<QString> source;
  auto pending = Result<QString>::CatchAsync(ErrorCode::YnabApi, [&] { return source.Task(); });
  // The call has given back its task while the source is still open, so it doesn't block on the
  // inner task.
  EXPECT_FALSE(pending.isReady());
  source.SetResult(QStringLiteral("budget"));
  EXPECT_EQ(WaitFor(std::move(pending)), Result<QString>(QStringLiteral("budget")));

  EXPECT_EQ(WaitFor(Result<>::CatchAsync(ErrorCode::YnabApi, []() -> QCoro::Task<> { co_return; })),
            Result<>());
}

TEST(ResultTest, CatchAsyncTurnsEveryWayOfFailingIntoAFailure) {
  const ErrorCode code = ErrorCode::SimpleFin;

  // Raised while starting: the function throws before it gives a task.
  EXPECT_EQ(WaitFor(Result<int>::CatchAsync(
                code, []() -> QCoro::Task<int> { throw std::runtime_error("no access URL"); })),
            Result<int>(Error{code, QStringLiteral("no access URL")}));

  // Raised by the task after it suspended.
  TaskCompletionSource<int> failing;
  // The source is captured by reference, which works because it outlives the wait at the end of
  // this case.
  auto failed = Result<int>::CatchAsync(code, [&] { return failing.Task(); });
  failing.SetException(std::make_exception_ptr(std::runtime_error("HTTP 500")));
  EXPECT_EQ(WaitFor(std::move(failed)), Result<int>(Error{code, QStringLiteral("HTTP 500")}));

  // A cancelled task is a failure, not an exception.
  TaskCompletionSource<> cancelled;
  auto stopped = Result<>::CatchAsync(code, [&] { return cancelled.Task(); });
  // Cancelling completes the source without a value; the awaiting side sees it as a cancellation
  // and reports the code with the standard text.
  cancelled.TrySetCancelled();
  EXPECT_EQ(WaitFor(std::move(stopped)),
            Result<>(Error{code, QStringLiteral("The operation was canceled.")}));
}

TEST(ResultTest, CatchAsyncKeepsTheFunctionAliveUntilItsTaskEnds) {
  TaskCompletionSource<int> source;
  auto token = std::make_shared<int>(41);
  // Tells whether the captured integer still exists without keeping it alive itself.
  std::weak_ptr<int> watch = token;
  auto pending = Result<int>::CatchAsync(
      ErrorCode::YnabApi, [token = std::move(token), source]() -> QCoro::Task<int> {
        const int value = co_await source.Task();
        co_return value + *token;  // the capture is read after the suspension
      });
  // The temporary function object has gone out of scope while its task is still suspended, so
  // CatchAsync must hold its own. Otherwise the read of the capture after the wait would use a
  // destroyed object.
  EXPECT_FALSE(watch.expired());
  source.SetResult(1);
  // The source's 1 plus the captured 41.
  EXPECT_EQ(WaitFor(std::move(pending)), Result<int>(42));
}

}  // namespace
}  // namespace quintavel
