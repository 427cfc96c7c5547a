#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Common/Bus/ResultCommand.h"
#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::testing::ElementsAre;
using testing::WaitFor;

struct NoteEvent : IEvent {
  QString Text;
};
struct DerivedNoteEvent : NoteEvent {};
struct OtherEvent : IEvent {};
struct PickFileCommand : ICommand {
  QString Title;
};
struct ReloadJournalCommand : ICommand {};
struct CountCommand : ResultCommand<int> {};

NoteEvent Note(const QString& text) {
  NoteEvent event;
  event.Text = text;
  return event;
}

QString MessageOf(const std::exception_ptr& error) { return ExceptionMessage(error); }

template <class F>
QString ThrownMessage(F&& call) {
  try {
    call();
  } catch (...) {
    return MessageOf(std::current_exception());
  }
  return QStringLiteral("<nothing thrown>");
}

TEST(LocalBusTest, PublishingWithoutSubscribersCompletesAtOnce) {
  LocalBus bus;
  auto task = bus.PublishCore(Note(QStringLiteral("x")));
  EXPECT_TRUE(task.isReady());
  WaitFor(std::move(task));
}

TEST(LocalBusTest, DisposedSubscriberIsNotCalledAndPublishCompletesAtOnce) {
  LocalBus bus;
  int calls = 0;
  Subscriber subscriber = bus.Subscribe<NoteEvent>([&](NoteEvent) { ++calls; });
  subscriber.Dispose();
  auto task = bus.PublishCore(Note(QStringLiteral("x")));
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(calls, 0);
}

TEST(LocalBusTest, DeliversByExactTypeInSubscriptionOrder) {
  LocalBus bus;
  QStringList seen;
  bus.Subscribe<NoteEvent>([&](NoteEvent e) { seen << QStringLiteral("A:") + e.Text; });
  bus.Subscribe<NoteEvent>([&](NoteEvent e) -> QCoro::Task<> {
    seen << QStringLiteral("B:") + e.Text;
    co_return;
  });
  bus.Subscribe<NoteEvent>([&]() -> QCoro::Task<> {
    seen << QStringLiteral("C");
    co_return;
  });
  bus.Subscribe<OtherEvent>([&](OtherEvent) { seen << QStringLiteral("other"); });

  WaitFor(bus.PublishCore(Note(QStringLiteral("1"))));
  DerivedNoteEvent derived;
  derived.Text = QStringLiteral("derived");
  WaitFor(bus.PublishCore(derived));  // a derived type is not the subscribed type

  EXPECT_THAT(seen, ElementsAre("A:1", "B:1", "C"));
}

TEST(LocalBusTest, AsyncHandlerFailureSurfacesAfterEveryHandlerCompleted) {
  LocalBus bus;
  TaskCompletionSource<> first_gate;
  TaskCompletionSource<> second_gate;
  bool second_called = false;
  bus.Subscribe<NoteEvent>([&](NoteEvent) -> QCoro::Task<> {
    co_await first_gate.Task();
    throw std::runtime_error("first failed");
  });
  bus.Subscribe<NoteEvent>([&](NoteEvent) -> QCoro::Task<> {
    second_called = true;
    co_await second_gate.Task();
  });

  auto publish = bus.PublishCore(Note(QStringLiteral("x")));
  EXPECT_TRUE(second_called);
  first_gate.SetResult();
  testing::DrainEvents();
  EXPECT_FALSE(publish.isReady()) << "must wait for the second handler";
  second_gate.SetResult();
  EXPECT_EQ(ThrownMessage([&] { WaitFor(std::move(publish)); }), "first failed");
}

TEST(LocalBusTest, FirstFailureInSubscriptionOrderWinsWhenSeveralFail) {
  LocalBus bus;
  bus.Subscribe<NoteEvent>([](NoteEvent) -> QCoro::Task<> {
    co_await Delay(std::chrono::milliseconds(5));
    throw std::runtime_error("late but first");
  });
  bus.Subscribe<NoteEvent>([](NoteEvent) -> QCoro::Task<> {
    throw std::runtime_error("early but second");
    co_return;
  });
  EXPECT_EQ(ThrownMessage([&] { WaitFor(bus.PublishCore(Note(QStringLiteral("x")))); }),
            "late but first");
}

TEST(LocalBusTest, HandlerThrowingBeforeItsTaskStopsThePublishAtOnce) {
  LocalBus bus;
  bool later_called = false;
  bus.Subscribe<NoteEvent>([](NoteEvent) { throw std::runtime_error("procedure failed"); });
  bus.Subscribe<NoteEvent>([&](NoteEvent) { later_called = true; });

  EXPECT_EQ(ThrownMessage([&] { auto task = bus.PublishCore(Note(QStringLiteral("x"))); }),
            "procedure failed");
  EXPECT_FALSE(later_called);
}

TEST(LocalBusTest, HandlersRunOnThePublishersThread) {
  LocalBus bus;
  std::thread::id handler_thread;
  bus.Subscribe<NoteEvent>([&](NoteEvent) { handler_thread = std::this_thread::get_id(); });
  std::thread::id publisher_thread;
  std::thread worker([&] {
    publisher_thread = std::this_thread::get_id();
    auto task = bus.PublishCore(Note(QStringLiteral("x")));
  });
  worker.join();
  EXPECT_EQ(handler_thread, publisher_thread);
}

TEST(LocalBusTest, EventOutlivesThePublisherInsideAnAsyncHandler) {
  LocalBus bus;
  TaskCompletionSource<> gate;
  QString seen;
  bus.Subscribe<NoteEvent>([&](NoteEvent e) -> QCoro::Task<> {
    co_await gate.Task();
    seen = e.Text;
  });
  QCoro::Task<> publish;
  {
    NoteEvent event = Note(QStringLiteral("kept"));
    publish = bus.PublishCore(event);
  }
  gate.SetResult();
  WaitFor(std::move(publish));
  EXPECT_EQ(seen, "kept");
}

TEST(LocalBusTest, SameHandlerSubscribedTwiceRunsTwiceAndDisposingOneRemovesOne) {
  LocalBus bus;
  int calls = 0;
  auto handler = [&](NoteEvent) { ++calls; };
  Subscriber first = bus.Subscribe<NoteEvent>(handler);
  bus.Subscribe<NoteEvent>(handler);
  WaitFor(bus.PublishCore(Note(QStringLiteral("x"))));
  EXPECT_EQ(calls, 2);

  first.Dispose();
  first.Dispose();  // harmless
  calls = 0;
  WaitFor(bus.PublishCore(Note(QStringLiteral("x"))));
  EXPECT_EQ(calls, 1);
}

TEST(LocalBusTest, SubscribersAddedDuringAPublishAreNotCalledByIt) {
  LocalBus bus;
  int late_calls = 0;
  bus.Subscribe<NoteEvent>(
      [&](NoteEvent) { bus.Subscribe<NoteEvent>([&](NoteEvent) { ++late_calls; }); });
  WaitFor(bus.PublishCore(Note(QStringLiteral("x"))));
  EXPECT_EQ(late_calls, 0);
  WaitFor(bus.PublishCore(Note(QStringLiteral("x"))));
  EXPECT_EQ(late_calls, 1);
}

TEST(LocalBusTest, ConcurrentSubscribesAndDisposesLoseNoChange) {
  LocalBus bus;
  std::atomic<int> calls = 0;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        bus.Subscribe<NoteEvent>([&](NoteEvent) { ++calls; });
        bus.Subscribe<NoteEvent>([&](NoteEvent) { ++calls; }).Dispose();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  WaitFor(bus.PublishCore(Note(QStringLiteral("x"))));
  EXPECT_EQ(calls.load(), kThreads * kPerThread);
}

TEST(LocalBusTest, SendingAnUnregisteredCommandNamesIt) {
  LocalBus bus;
  EXPECT_EQ(ThrownMessage([&] { auto task = bus.SendAsync(PickFileCommand()); }),
            "Command PickFileCommand not registered");
}

TEST(LocalBusTest, SendGoesToTheReceiverAndAwaitsIt) {
  LocalBus bus;
  TaskCompletionSource<> gate;
  QString received;
  bus.Register<PickFileCommand>([&](PickFileCommand command) -> QCoro::Task<> {
    received = command.Title;
    co_await gate.Task();
  });
  PickFileCommand command;
  command.Title = QStringLiteral("Open");
  auto send = bus.SendAsync(command);
  EXPECT_EQ(received, "Open");
  EXPECT_FALSE(send.isReady());
  gate.SetResult();
  WaitFor(std::move(send));
}

TEST(LocalBusTest, RegisteringTwiceFailsAlsoAfterTheFirstWasDisposed) {
  LocalBus bus;
  auto receiver = [](ReloadJournalCommand) -> QCoro::Task<> { co_return; };
  Subscriber registration = bus.Register<ReloadJournalCommand>(receiver);
  EXPECT_EQ(ThrownMessage([&] { bus.Register<ReloadJournalCommand>(receiver); }),
            "Command ReloadJournalCommand already registered");

  registration.Dispose();
  auto send = bus.SendAsync(ReloadJournalCommand());  // entry without receiver: nothing happens
  EXPECT_TRUE(send.isReady());
  WaitFor(std::move(send));
  EXPECT_EQ(ThrownMessage([&] { bus.Register<ReloadJournalCommand>(receiver); }),
            "Command ReloadJournalCommand already registered");
}

TEST(LocalBusTest, ReceiverFailureReachesTheSender) {
  LocalBus bus;
  bus.Register<ReloadJournalCommand>([](ReloadJournalCommand) -> QCoro::Task<> {
    co_await Delay(std::chrono::milliseconds(1));
    throw std::runtime_error("reload failed");
  });
  EXPECT_EQ(ThrownMessage([&] { WaitFor(bus.SendAsync(ReloadJournalCommand())); }),
            "reload failed");
}

TEST(ResultCommandTest, ReceiverAnswersThroughTheSharedSlot) {
  LocalBus bus;
  bus.Register<CountCommand>([](CountCommand command) -> QCoro::Task<> {
    command.Complete(3);
    command.Complete(4);  // already completed: ignored
    co_return;
  });
  CountCommand command;
  WaitFor(bus.SendAsync(command));
  EXPECT_EQ(WaitFor(command.Result()), 3);
  EXPECT_EQ(WaitFor(command.Result()), 3);
}

TEST(ResultCommandTest, FailureReachesTheAwaiterAndEqualityFollowsTheSlot) {
  CountCommand command;
  CountCommand copy = command;
  CountCommand other;
  EXPECT_TRUE(command == copy);
  EXPECT_FALSE(command == other);

  copy.Fail(std::make_exception_ptr(std::runtime_error("no answer")));
  EXPECT_EQ(ThrownMessage([&] { WaitFor(command.Result()); }), "no answer");
}

}  // namespace
}  // namespace quintavel
