#pragma once

namespace quintavel {

// Every bus message. Messages are plain value records, delivered by their exact run-time type.
class IMessage {
 public:
  IMessage() = default;
  IMessage(const IMessage&) = default;
  IMessage& operator=(const IMessage&) = default;
  virtual ~IMessage() = default;
  bool operator==(const IMessage&) const = default;
};

// A message published to any number of subscribers.
class IEvent : public IMessage {};

// A message sent to exactly one registered receiver.
class ICommand : public IMessage {};

}  // namespace quintavel
