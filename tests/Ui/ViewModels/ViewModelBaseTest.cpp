/*
 * Exercises ViewModelBase through small derived view models: property announcements, commands,
 * failure messages and coroutine waits tied to the view model's lifetime. The wait tests share one
 * pattern. A coroutine runs up to a TaskCompletionSource the test controls, the view model is then
 * destroyed or kept, the source is completed, and the outcome is read with WaitFor or through the
 * unhandled exception handler. The order of destruction and completion decides what is being
 * tested. Counters sit in a shared_ptr outside the view model, so they can still be read once it
 * is gone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Support/QtMessageCapture.h"
#include "Support/WaitFor.h"
#include "Ui/Commands/UnhandledUiException.h"
#include "Ui/Fixtures/BudgetLineViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {
namespace {

using testing::BudgetLineViewModel;

TEST(ViewModelBaseTest, SettingAPropertyAnnouncesItByNameAndThroughItsNotifySignal) {
  BudgetLineViewModel vm;
  QSignalSpy changing(&vm, &ViewModelBase::PropertyChanging);
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy payee_changed(&vm, &BudgetLineViewModel::payeeChanged);
  // This starts out empty too, so the later check on `changing.size()` is what proves the lambda's
  // signal fired at all.
  QString seen_while_changing;
  QObject::connect(&vm, &ViewModelBase::PropertyChanging,
                   [&](const QString&) { seen_while_changing = vm.Payee(); });

  vm.SetPayee(QStringLiteral("Cafe"));

  ASSERT_EQ(changing.size(), 1);
  EXPECT_EQ(changing[0][0].toString(), "Payee");
  EXPECT_EQ(seen_while_changing, "") << "changing is announced before the value is stored";
  // At least one, not exactly one: the same call also announces the dependent properties after
  // Payee, so only entry 0 is fixed here.
  ASSERT_GE(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "Payee");
  EXPECT_EQ(payee_changed.size(), 1);
}

TEST(ViewModelBaseTest, DependentPropertiesAreReannouncedAfterTheProperty) {
  BudgetLineViewModel vm;
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy has_payee_changed(&vm, &BudgetLineViewModel::hasPayeeChanged);
  QSignalSpy title_changed(&vm, &BudgetLineViewModel::titleChanged);

  vm.SetPayee(QStringLiteral("Cafe"));

  QStringList names;
  for (const auto& args : changed) names << args[0].toString();
  // Comparing whole lists pins the order as well as the names: one set gives Payee first, then
  // HasPayee and Title.
  EXPECT_EQ(names, QStringList({"Payee", "HasPayee", "Title"}));
  EXPECT_EQ(has_payee_changed.size(), 1);
  EXPECT_EQ(title_changed.size(), 1);
}

TEST(ViewModelBaseTest, AnUnchangedValueAnnouncesNothing) {
  BudgetLineViewModel vm;
  // This first set happens before the spies are attached, so they count only what the equal second
  // set announces.
  vm.SetPayee(QStringLiteral("Cafe"));
  QSignalSpy changing(&vm, &ViewModelBase::PropertyChanging);
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy payee_changed(&vm, &BudgetLineViewModel::payeeChanged);

  vm.SetPayee(QStringLiteral("Cafe"));
  EXPECT_FALSE(vm.SetCount(0));

  EXPECT_EQ(changing.size(), 0);
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(payee_changed.size(), 0);
}

TEST(ViewModelBaseTest, ANameThatMatchesNoPropertyIsAnnouncedByNameAndWarns) {
  BudgetLineViewModel vm;
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  testing::ScopedQtMessageCapture warnings;
  EXPECT_TRUE(vm.SetCount(3));
  // The announcement by name still goes out for a name without a property; the warning comes in
  // addition to it.
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "Count");
  EXPECT_TRUE(warnings.Contains(QStringLiteral("announced Count but has no such property")))
      << warnings.Messages().join('\n').toStdString();
}

TEST(ViewModelBaseTest, KnownNamesInEitherSpellingDoNotWarn) {
  BudgetLineViewModel vm;
  testing::ScopedQtMessageCapture warnings;
  vm.SetPayee(QStringLiteral("Cafe"));
  // The setter has already announced the capitalised names, so this call covers the lower-case
  // spelling.
  vm.OnPropertyChanged(QStringLiteral("title"));
  EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

TEST(ViewModelBaseTest, AnnouncingByNameReachesQmlBindingsThroughTheNotifySignal) {
  BudgetLineViewModel vm;
  QSignalSpy title_changed(&vm, &BudgetLineViewModel::titleChanged);
  vm.OnPropertyChanged(QStringLiteral("Title"));
  vm.OnPropertyChanged(QStringLiteral("title"));
  // The title's value is the same for both calls, yet each one emits: OnPropertyChanged announces
  // without comparing values, unlike the setters.
  EXPECT_EQ(title_changed.size(), 2);
}

TEST(ViewModelBaseTest, CommandsAreMadeOnFirstUseAndKept) {
  BudgetLineViewModel vm;
  Command* save = vm.SaveCommand();
  EXPECT_EQ(vm.SaveCommand(), save);
  // Being the QObject parent, the view model deletes the command in its own destruction, so this
  // pointer must not be used after `vm` ends.
  EXPECT_EQ(save->parent(), &vm);
  save->Execute();
  EXPECT_EQ(vm.saves_, 1);
}

// A view model whose load waits for an outside result and then writes a member.
class WaitingViewModel : public ViewModelBase {
 public:
  // The source is taken by value, but copies share one outcome: a result set on the test's copy
  // ends the wait on this one.
  explicit WaitingViewModel(TaskCompletionSource<int> source) : source_(std::move(source)) {}
  // `resumed` counts how often the code after the wait ran; it lives outside the view model.
  QCoro::Task<> LoadAsync(std::shared_ptr<int> resumed) {
    // Once the view model is gone this await throws instead of returning, which keeps the write to
    // `value_` below from touching a destroyed object.
    const int value = co_await WhileAlive(source_.Task());
    ++*resumed;
    value_ = value;
  }
  int value_ = 0;

 private:
  TaskCompletionSource<int> source_;
};

TEST(ViewModelBaseTest, AWaitThatEndsAfterTheViewModelIsDestroyedNeverResumesItsCode) {
  TaskCompletionSource<int> source;
  auto vm = std::make_unique<WaitingViewModel>(source);
  // The token is copied out while the view model exists, so it can still be asked after the reset.
  const CancellationToken lifetime = vm->LifetimeToken();
  auto resumed = std::make_shared<int>(0);
  QCoro::Task<> load = vm->LoadAsync(resumed);

  vm.reset();
  EXPECT_TRUE(lifetime.IsCancellationRequested());
  source.SetResult(7);

  // The wait itself ended well, with 7, yet the awaiting coroutine gets a cancellation because its
  // view model went first.
  EXPECT_THROW(testing::WaitFor(std::move(load)), OperationCancelled);
  EXPECT_EQ(*resumed, 0);
}

TEST(ViewModelBaseTest, AWaitThatEndsWhileTheViewModelLivesResumesWithTheOutcome) {
  TaskCompletionSource<int> source;
  WaitingViewModel vm(source);
  auto resumed = std::make_shared<int>(0);
  QCoro::Task<> load = vm.LoadAsync(resumed);
  source.SetResult(7);
  testing::WaitFor(std::move(load));
  EXPECT_EQ(*resumed, 1);
  EXPECT_EQ(vm.value_, 7);
  EXPECT_FALSE(vm.LifetimeToken().IsCancellationRequested());

  TaskCompletionSource<int> failing;
  WaitingViewModel failed_vm(failing);
  QCoro::Task<> failed_load = failed_vm.LoadAsync(resumed);
  // With the view model alive, a failure passes through the wait with its own type and is not
  // turned into a cancellation.
  failing.SetException(std::make_exception_ptr(InvalidStateError(QStringLiteral("x"))));
  EXPECT_THROW(testing::WaitFor(std::move(failed_load)), InvalidStateError);
}

TEST(ViewModelBaseTest, AStartedLoadEndedByTheViewModelsDestructionReportsNothing) {
  int reported = 0;
  // The handler is shared beyond this test and captures a local by reference, so it has to be
  // replaced before the test returns.
  SetUnhandledUiExceptionHandler([&](std::exception_ptr) { ++reported; });
  TaskCompletionSource<int> source;
  auto vm = std::make_unique<WaitingViewModel>(source);
  auto resumed = std::make_shared<int>(0);
  // Nobody awaits a task handed to StartAsync, so the handler is the one place where its failure
  // can show up.
  ViewModelBase::StartAsync(vm->LoadAsync(resumed));
  vm.reset();
  source.SetResult(1);
  // Queued work gets its chance to run first; without this a late report could be missed by the
  // zero check.
  testing::DrainEvents();
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(*resumed, 0);

  // A real failure of a started load still reaches the handler.
  TaskCompletionSource<int> failing;
  WaitingViewModel live(failing);
  ViewModelBase::StartAsync(live.LoadAsync(resumed));
  failing.SetException(std::make_exception_ptr(InvalidStateError(QStringLiteral("x"))));
  testing::DrainEvents();
  // The count was 0 after the first half, so this 1 comes from the live view model's failure
  // alone.
  EXPECT_EQ(reported, 1);
  SetUnhandledUiExceptionHandler({});
}

// What a catch (...) block makes of `error` through CaughtFailureMessage.
QString CaughtAs(const std::exception_ptr& error, const QString& prefix) {
  // CaughtFailureMessage receives only the prefix and takes the failure from the exception being
  // handled, so it has to be called inside a catch block.
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return ViewModelBase::CaughtFailureMessage(prefix);
  }
}

TEST(ViewModelBaseTest, ACaughtFailureIsSaidWithItsPrefixAndACancellationPassesOn) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    QString prefix;
    QString expected;
  };
  // The thrown int 7 carries no message text, so its case gives "Sync failed: " plus "Unknown
  // error". An empty prefix leaves the message alone, as with "bare".
  const std::vector<Case> cases = {
      {"our own failure", std::make_exception_ptr(InvalidStateError(QStringLiteral("no journal"))),
       QStringLiteral("Failed to load: "), QStringLiteral("Failed to load: no journal")},
      {"a library's failure", std::make_exception_ptr(std::runtime_error("disk full")),
       QStringLiteral("Save failed: "), QStringLiteral("Save failed: disk full")},
      {"something not an exception", std::make_exception_ptr(7), QStringLiteral("Sync failed: "),
       QStringLiteral("Sync failed: Unknown error")},
      {"no prefix", std::make_exception_ptr(InvalidStateError(QStringLiteral("bare"))), QString(),
       QStringLiteral("bare")},
  };
  for (const Case& c : cases) EXPECT_EQ(CaughtAs(c.error, c.prefix), c.expected) << c.name;

  // A cancellation is rethrown as it came: the view model's own end stays told apart.
  EXPECT_THROW(CaughtAs(std::make_exception_ptr(OperationCancelled()), QStringLiteral("x")),
               OperationCancelled);
  // The exact type matters: a plain OperationCancelled thrown in its place would fail this check.
  EXPECT_THROW(
      CaughtAs(std::make_exception_ptr(ViewModelDestroyedException()), QStringLiteral("x")),
      ViewModelDestroyedException);
}

// A row whose save answers after a reload that may replace the row.
class SavingRowViewModel : public ViewModelBase {
 public:
  QCoro::Task<bool> SaveAsync(QCoro::Task<bool> save, std::shared_ptr<int> resumed) {
    // Unlike WhileAlive, this does not throw when the save succeeds after the view model's end; it
    // hands back the answer with `Alive` false.
    const KeptAnswer<bool> saved = co_await WhileAliveKeepingAnswer(std::move(save));
    // This must come before any member access. `saved` lives in the coroutine frame and stays
    // valid, while `saved_` is gone with the row.
    if (!saved.Alive) co_return saved.Value;
    ++*resumed;
    saved_ = saved.Value;
    co_return saved.Value;
  }
  // Waits for another view model's member coroutine.
  QCoro::Task<> AwaitOtherAsync(QCoro::Task<> other, std::shared_ptr<int> resumed) {
    // ViewModelDestroyedException is a kind of OperationCancelled, so its handler has to stand
    // first; in the other order the view model's own end would be counted as handled.
    try {
      co_await WhileAlive(std::move(other));
    } catch (const ViewModelDestroyedException&) {
      throw;
    } catch (const OperationCancelled&) {
      ++*resumed;
    }
  }
  bool saved_ = false;
};

QCoro::Task<bool> AnswerAfter(TaskCompletionSource<> gate, bool answer) {
  // The gate is a by-value parameter, so the coroutine frame keeps its own copy during the wait.
  co_await gate.Task();
  co_return answer;
}

TEST(ViewModelBaseTest, AKeptAnswerReachesTheCallerAfterTheViewModelIsDestroyed) {
  auto resumed = std::make_shared<int>(0);
  TaskCompletionSource<> gate;
  auto row = std::make_unique<SavingRowViewModel>();
  QCoro::Task<bool> save = row->SaveAsync(AnswerAfter(gate, true), resumed);
  row.reset();
  gate.SetResult();
  // The answer true arrives although the row is gone, and `resumed` stays 0 because SaveAsync
  // returned before its increment.
  EXPECT_TRUE(testing::WaitFor(std::move(save)));
  EXPECT_EQ(*resumed, 0);

  TaskCompletionSource<> live_gate;
  SavingRowViewModel live;
  QCoro::Task<bool> live_save = live.SaveAsync(AnswerAfter(live_gate, true), resumed);
  live_gate.SetResult();
  EXPECT_TRUE(testing::WaitFor(std::move(live_save)));
  EXPECT_EQ(*resumed, 1);
  EXPECT_TRUE(live.saved_);

  // A failure after the destruction is a cancellation, as in WhileAlive.
  TaskCompletionSource<bool> failing;
  auto failed_row = std::make_unique<SavingRowViewModel>();
  QCoro::Task<bool> failed_save = failed_row->SaveAsync(failing.Task(), resumed);
  failed_row.reset();
  failing.SetException(std::make_exception_ptr(InvalidStateError(QStringLiteral("x"))));
  EXPECT_THROW(testing::WaitFor(std::move(failed_save)), ViewModelDestroyedException);
}

TEST(ViewModelBaseTest, AnotherViewModelsDestructionIsAPlainCancellationToALiveAwaiter) {
  auto resumed = std::make_shared<int>(0);
  TaskCompletionSource<int> source;
  auto other = std::make_unique<WaitingViewModel>(source);
  SavingRowViewModel awaiter;
  // Both coroutines get the same counter. The destroyed one throws before its increment, so the 1
  // below comes from the awaiter's catch block. It also shows that the other's end arrives as a
  // plain cancellation: a ViewModelDestroyedException would have been rethrown.
  QCoro::Task<> waiting = awaiter.AwaitOtherAsync(other->LoadAsync(resumed), resumed);
  other.reset();
  source.SetResult(1);
  testing::WaitFor(std::move(waiting));
  EXPECT_EQ(*resumed, 1) << "the live awaiter handled the cancellation itself";

  // Its own destruction passes the catch block that handles cancellations.
  TaskCompletionSource<int> second;
  WaitingViewModel lasting(second);
  auto gone = std::make_unique<SavingRowViewModel>();
  QCoro::Task<> gone_waiting = gone->AwaitOtherAsync(lasting.LoadAsync(resumed), resumed);
  gone.reset();
  second.SetResult(2);
  EXPECT_THROW(testing::WaitFor(std::move(gone_waiting)), ViewModelDestroyedException);
  // The counter stood at 1; the lasting view model's load adds one, and the destroyed awaiter
  // rethrows without adding any.
  EXPECT_EQ(*resumed, 2) << "the lasting view model resumed; the gone one did not";
}

// A screen that waits a while before it acts, as a search waits for typing to pause.
class DebouncingViewModel : public ViewModelBase {
 public:
  // `held` stays in the waiting frame until the coroutine ends.
  QCoro::Task<> DebounceAsync(std::shared_ptr<int> held) {
    // The lifetime token lets destruction end the delay early. Without it the frame, and `held`
    // with it, would stay for the full hour.
    co_await WhileAlive(Delay(std::chrono::hours(1), LifetimeToken()));
    ++*held;
  }
};

TEST(ViewModelBaseTest, AScreenClosedWhileItsDelayWaitsFreesTheWaitingFrame) {
  auto vm = std::make_unique<DebouncingViewModel>();
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = held;
  // Moving `held` leaves the coroutine frame as the only owner, so `watch` expires exactly when
  // that frame is freed.
  ViewModelBase::StartAsync(vm->DebounceAsync(std::move(held)));
  testing::DrainEvents();
  // The frame must still be waiting here, or the expiry checked at the end would prove nothing
  // about the destruction.
  ASSERT_FALSE(watch.expired());

  vm.reset();
  testing::DrainEvents();
  EXPECT_TRUE(watch.expired()) << "the wait outlived its view model";
}

}  // namespace
}  // namespace quintavel
