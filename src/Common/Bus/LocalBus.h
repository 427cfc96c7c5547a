#pragma once

#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "Common/Bus/IBus.h"

namespace quintavel {

// The program's one bus. Thread-safe: the type tables take a reader lock for lookups, and each
// type's handler list is swapped atomically.
class LocalBus final : public IBus {
 public:
  QCoro::Task<> PublishCore(const IEvent& event) override;
  QCoro::Task<> SendAsync(const ICommand& command) override;

 protected:
  Subscriber SubscribeCore(std::type_index type, EventWrapper::Handler handler) override;
  Subscriber RegisterCore(std::type_index type, QString short_name,
                          EventWrapper::Handler receiver) override;

 private:
  using Table = std::unordered_map<std::type_index, std::shared_ptr<EventWrapper>>;
  static std::shared_ptr<EventWrapper> Find(const Table& table, std::shared_mutex& mutex,
                                            std::type_index type);

  std::shared_mutex events_mutex_;
  Table events_;
  std::shared_mutex commands_mutex_;
  Table commands_;
};

}  // namespace quintavel
