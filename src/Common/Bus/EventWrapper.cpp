#include "Common/Bus/EventWrapper.h"

#include <algorithm>

#include "Common/Tasks.h"

namespace quintavel {

QCoro::Task<> CompletedTask() { co_return; }

Subscriber EventWrapper::Add(Handler handler) {
  auto entry = std::make_shared<const Handler>(std::move(handler));
  std::shared_ptr<const HandlerList> current = handlers_.load();
  std::shared_ptr<const HandlerList> updated;
  do {
    auto list = current ? std::make_shared<HandlerList>(*current) : std::make_shared<HandlerList>();
    list->push_back(entry);
    updated = std::move(list);
  } while (!handlers_.compare_exchange_weak(current, updated));

  std::weak_ptr<EventWrapper> self = weak_from_this();
  return Subscriber([self, entry] {
    if (auto wrapper = self.lock()) wrapper->Remove(entry);
  });
}

void EventWrapper::Remove(const HandlerPtr& handler) {
  std::shared_ptr<const HandlerList> current = handlers_.load();
  std::shared_ptr<const HandlerList> updated;
  do {
    if (!current) return;
    auto found = std::find(current->begin(), current->end(), handler);
    if (found == current->end()) return;
    if (current->size() == 1) {
      updated = nullptr;  // an empty list is stored as no list
    } else {
      auto list = std::make_shared<HandlerList>();
      list->reserve(current->size() - 1);
      for (const auto& entry : *current) {
        if (entry != handler) list->push_back(entry);
      }
      updated = std::move(list);
    }
  } while (!handlers_.compare_exchange_weak(current, updated));
}

bool EventWrapper::HasHandlers() const {
  auto current = handlers_.load();
  return current && !current->empty();
}

QCoro::Task<> EventWrapper::InvokeAsync(const IMessage& message) const {
  const std::shared_ptr<const HandlerList> snapshot = handlers_.load();
  if (!snapshot || snapshot->empty()) return CompletedTask();
  if (snapshot->size() == 1) return (*snapshot->front())(message);
  std::vector<QCoro::Task<>> tasks;
  tasks.reserve(snapshot->size());
  for (const auto& handler : *snapshot) tasks.push_back((*handler)(message));
  return WhenAll(std::move(tasks));
}

}  // namespace quintavel
