#pragma once

#include <qcoro/qcorotask.h>

#include <concepts>
#include <type_traits>
#include <typeindex>

#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/IMessage.h"
#include "Common/Bus/Subscriber.h"
#include "Common/Bus/TypeName.h"

namespace quintavel {

// The in-process message bus. Events go to every subscriber of their exact type, in subscription
// order, on the publisher's thread; a command goes to its one registered receiver.
//
// Handlers take the message BY VALUE: a coroutine handler keeps its own copy across waits.
//   bus.Subscribe<JournalChangedEvent>([](JournalChangedEvent e) -> QCoro::Task<> { ... });
//   bus.Subscribe<JournalChangedEvent>([]() -> QCoro::Task<> { ... });      // message not needed
//   bus.Subscribe<JournalChangedEvent>([](JournalChangedEvent e) { ... });  // runs to its end
class IBus {
 public:
  virtual ~IBus() = default;

  // Completes when every subscriber's task has completed; fails with the first failure (in
  // subscription order) after all have completed. Completes at once when nobody subscribed.
  virtual QCoro::Task<> PublishCore(const IEvent& event) = 0;
  // Gives the receiver's task. Throws InvalidStateError "Command X not registered" when
  // the command type was never registered.
  virtual QCoro::Task<> SendAsync(const ICommand& command) = 0;

  // Takes the single receiver of command type T; throws InvalidStateError
  // "Command X already registered" on a second registration, even after the first was disposed.
  template <class T, class F>
  requires std::derived_from<T, ICommand> Subscriber Register(F receiver) {
    static_assert(std::is_invocable_r_v<QCoro::Task<>, F, T>,
                  "a command receiver takes the command by value and returns QCoro::Task<>");
    return RegisterCore(std::type_index(typeid(T)), ShortTypeName(typeid(T)),
                        [receiver = std::move(receiver)](const IMessage& message) mutable {
                          return receiver(T(static_cast<const T&>(message)));
                        });
  }

  template <class T, class F>
  requires std::derived_from<T, IEvent> Subscriber Subscribe(F handler) {
    EventWrapper::Handler wrapped;
    if constexpr (std::is_invocable_v<F, T>) {
      using R = std::invoke_result_t<F, T>;
      if constexpr (std::is_void_v<R>) {
        wrapped = [handler = std::move(handler)](const IMessage& message) mutable {
          handler(T(static_cast<const T&>(message)));
          return CompletedTask();
        };
      } else {
        static_assert(std::is_same_v<R, QCoro::Task<>>, "an event handler returns QCoro::Task<>");
        wrapped = [handler = std::move(handler)](const IMessage& message) mutable {
          return handler(T(static_cast<const T&>(message)));
        };
      }
    } else {
      static_assert(std::is_invocable_r_v<QCoro::Task<>, F>,
                    "an event handler takes the event by value, or nothing, and returns "
                    "QCoro::Task<> (or nothing, to run to its end)");
      wrapped = [handler = std::move(handler)](const IMessage&) mutable { return handler(); };
    }
    return SubscribeCore(std::type_index(typeid(T)), std::move(wrapped));
  }

 protected:
  virtual Subscriber SubscribeCore(std::type_index type, EventWrapper::Handler handler) = 0;
  virtual Subscriber RegisterCore(std::type_index type, QString short_name,
                                  EventWrapper::Handler receiver) = 0;
};

}  // namespace quintavel
