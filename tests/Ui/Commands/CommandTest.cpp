#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"
#include "Ui/Commands/AsyncCommand.h"
#include "Ui/Commands/Command.h"
#include "Ui/Commands/UnhandledUiException.h"

namespace quintavel {
namespace {

using testing::WaitFor;

// Collects what reaches the unhandled UI exception handler while it lives.
class CollectUiExceptions {
 public:
  CollectUiExceptions() {
    SetUnhandledUiExceptionHandler(
        [this](std::exception_ptr error) { messages_ << ExceptionMessage(error); });
  }
  ~CollectUiExceptions() { SetUnhandledUiExceptionHandler({}); }
  const QStringList& Messages() const { return messages_; }

 private:
  QStringList messages_;
};

TEST(CommandTest, RunsOnlyWhileItsConditionHoldsAndPassesTheParameter) {
  bool allowed = false;
  QVariantList seen;
  Command* command = Command::Create(
      nullptr, [&](const QVariant& parameter) { seen << parameter; }, [&] { return allowed; });
  std::unique_ptr<Command> owner(command);
  QSignalSpy can_execute_changed(command, &Command::canExecuteChanged);

  command->Execute(QStringLiteral("first"));
  EXPECT_FALSE(command->CanExecute());
  allowed = true;
  command->NotifyCanExecuteChanged();
  command->execute(QStringLiteral("second"));

  EXPECT_EQ(seen, QVariantList({QStringLiteral("second")}));
  EXPECT_TRUE(command->CanExecute());
  EXPECT_EQ(can_execute_changed.size(), 1);
  EXPECT_FALSE(command->IsRunning());
}

TEST(CommandTest, AConditionMayLookAtTheParameter) {
  std::unique_ptr<Command> command(Command::Create(
      nullptr, [] {}, [](const QVariant& parameter) { return parameter.toInt() > 0; }));
  EXPECT_TRUE(command->CanExecute(1));
  EXPECT_FALSE(command->CanExecute(0));
  EXPECT_FALSE(command->CanExecute()) << "the property reads it without a parameter";
}

TEST(CommandTest, AnExceptionOfASynchronousCommandGoesToTheUiHandler) {
  CollectUiExceptions errors;
  std::unique_ptr<Command> command(
      Command::Create(nullptr, [] { throw std::runtime_error("disk full"); }));
  EXPECT_NO_THROW(command->Execute());
  EXPECT_EQ(errors.Messages(), QStringList({"disk full"}));
}

TEST(CommandTest, WithoutAUiHandlerAnExceptionIsReportedAsUnobserved) {
  testing::ScopedUnobservedExceptions unobserved;
  std::unique_ptr<Command> command(
      Command::Create(nullptr, [] { throw std::runtime_error("lost?"); }));
  command->Execute();
  ASSERT_EQ(unobserved.Errors().size(), 1u);
  EXPECT_EQ(ExceptionMessage(unobserved.Errors()[0]), "lost?");
}

// An asynchronous command whose runs wait for the test to finish them.
class AsyncCommandTest : public ::testing::Test {
 protected:
  QCoro::Task<> Run(QVariant parameter, CancellationToken cancel) {
    ++starts_;
    parameters_ << parameter;
    token_ = cancel;
    TaskCompletionSource<> finish = finish_;
    co_await finish.Task();
  }

  std::unique_ptr<AsyncCommand> command_{
      AsyncCommand::Create(nullptr, [this](QVariant parameter, CancellationToken cancel) {
        return Run(std::move(parameter), std::move(cancel));
      })};
  TaskCompletionSource<> finish_;
  int starts_ = 0;
  QVariantList parameters_;
  CancellationToken token_;
};

TEST_F(AsyncCommandTest, IsRunningAndDisabledUntilItsRunEnds) {
  QSignalSpy running_changed(command_.get(), &Command::isRunningChanged);
  QSignalSpy can_execute_changed(command_.get(), &Command::canExecuteChanged);

  command_->Execute(7);
  EXPECT_TRUE(command_->IsRunning());
  EXPECT_FALSE(command_->CanExecute());
  EXPECT_EQ(running_changed.size(), 1);
  EXPECT_EQ(can_execute_changed.size(), 1);

  finish_.SetResult();
  ASSERT_TRUE(testing::WaitUntil([&] { return !command_->IsRunning(); }));
  EXPECT_TRUE(command_->CanExecute());
  EXPECT_EQ(running_changed.size(), 2);
  EXPECT_EQ(can_execute_changed.size(), 2);
  EXPECT_EQ(parameters_, QVariantList({7}));
}

TEST_F(AsyncCommandTest, RefusesASecondStartWhileRunning) {
  command_->Execute();
  command_->Execute();
  QCoro::Task<> awaited = command_->ExecuteAsync();
  EXPECT_EQ(starts_, 1);
  WaitFor(std::move(awaited));  // a refused start completes at once
  finish_.SetResult();
  ASSERT_TRUE(testing::WaitUntil([&] { return !command_->IsRunning(); }));

  finish_ = TaskCompletionSource<>();
  finish_.SetResult();
  WaitFor(command_->ExecuteAsync());
  EXPECT_EQ(starts_, 2) << "it runs again once the first run has ended";
}

TEST_F(AsyncCommandTest, ItsOwnConditionAlsoDisablesIt) {
  bool allowed = false;
  std::unique_ptr<AsyncCommand> command(AsyncCommand::Create(
      nullptr, [this] { return Run({}, {}); }, [&] { return allowed; }));
  command->Execute();
  WaitFor(command->ExecuteAsync());
  EXPECT_EQ(starts_, 0);
  allowed = true;
  EXPECT_TRUE(command->CanExecute());
}

TEST_F(AsyncCommandTest, AFailedRunStartedByTheViewGoesToTheUiHandlerAndEndsTheRun) {
  CollectUiExceptions errors;
  command_->Execute();
  finish_.SetException(std::make_exception_ptr(std::runtime_error("network down")));
  ASSERT_TRUE(testing::WaitUntil([&] { return !command_->IsRunning(); }));
  EXPECT_EQ(errors.Messages(), QStringList({"network down"}));
  EXPECT_TRUE(command_->CanExecute());
}

TEST_F(AsyncCommandTest, AFailedRunReachesTheCallerThatAwaitsIt) {
  CollectUiExceptions errors;
  QCoro::Task<> run = command_->ExecuteAsync();
  finish_.SetException(std::make_exception_ptr(std::runtime_error("network down")));
  EXPECT_THROW(WaitFor(std::move(run)), std::runtime_error);
  EXPECT_TRUE(errors.Messages().isEmpty());
  EXPECT_FALSE(command_->IsRunning());
}

TEST_F(AsyncCommandTest, AnExceptionBeforeTheFirstWaitIsHandledLikeALaterOne) {
  CollectUiExceptions errors;
  std::unique_ptr<AsyncCommand> command(AsyncCommand::Create(
      nullptr, []() -> QCoro::Task<> { throw std::runtime_error("at once"); }));
  command->Execute();
  EXPECT_EQ(errors.Messages(), QStringList({"at once"}));
  EXPECT_FALSE(command->IsRunning());
}

TEST_F(AsyncCommandTest, CancelCancelsTheRunningExecutionsToken) {
  command_->Cancel();  // nothing running: nothing to cancel
  command_->Execute();
  EXPECT_FALSE(token_.IsCancellationRequested());
  command_->cancel();
  EXPECT_TRUE(token_.IsCancellationRequested());
  finish_.SetResult();
  ASSERT_TRUE(testing::WaitUntil([&] { return !command_->IsRunning(); }));
}

}  // namespace
}  // namespace quintavel
