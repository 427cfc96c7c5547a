#include "Common/Bus/LocalBus.h"

#include <mutex>

#include "Common/Exceptions.h"

namespace quintavel {

std::shared_ptr<EventWrapper> LocalBus::Find(const Table& table, std::shared_mutex& mutex,
                                             std::type_index type) {
  std::shared_lock lock(mutex);
  auto found = table.find(type);
  return found == table.end() ? nullptr : found->second;
}

QCoro::Task<> LocalBus::PublishCore(const IEvent& event) {
  auto wrapper = Find(events_, events_mutex_, std::type_index(typeid(event)));
  if (!wrapper) return CompletedTask();
  return wrapper->InvokeAsync(event);
}

QCoro::Task<> LocalBus::SendAsync(const ICommand& command) {
  auto wrapper = Find(commands_, commands_mutex_, std::type_index(typeid(command)));
  if (!wrapper) {
    throw InvalidStateError(QStringLiteral("Command ") + ShortTypeName(typeid(command)) +
                            QStringLiteral(" not registered"));
  }
  // A disposed registration leaves its entry without a receiver: nothing to do.
  return wrapper->InvokeAsync(command);
}

Subscriber LocalBus::SubscribeCore(std::type_index type, EventWrapper::Handler handler) {
  std::shared_ptr<EventWrapper> wrapper = Find(events_, events_mutex_, type);
  if (!wrapper) {
    std::unique_lock lock(events_mutex_);
    auto [entry, inserted] = events_.try_emplace(type, nullptr);
    if (inserted) entry->second = std::make_shared<EventWrapper>();
    wrapper = entry->second;
  }
  return wrapper->Add(std::move(handler));
}

Subscriber LocalBus::RegisterCore(std::type_index type, QString short_name,
                                  EventWrapper::Handler receiver) {
  auto wrapper = std::make_shared<EventWrapper>();
  {
    std::unique_lock lock(commands_mutex_);
    if (!commands_.try_emplace(type, wrapper).second) {
      throw InvalidStateError(QStringLiteral("Command ") + short_name +
                              QStringLiteral(" already registered"));
    }
  }
  return wrapper->Add(std::move(receiver));
}

}  // namespace quintavel
