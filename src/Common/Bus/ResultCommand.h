#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

#include "Common/Bus/IMessage.h"
#include "Common/TaskCompletionSource.h"

namespace quintavel {

// Base of commands that answer with a typed value: the receiver completes the slot, the sender
// awaits Result(). Copies share the slot, and two commands are equal only when they share it.
template <class T>
class ResultCommand : public ICommand {
 public:
  // The pending answer; may be awaited by several callers.
  QCoro::Task<T> Result() const { return completion_.Task(); }
  // Completes the slot; does nothing when it is already completed.
  void Complete(T value) const { completion_.TrySetResult(std::move(value)); }
  // Fails the slot; does nothing when it is already completed.
  void Fail(std::exception_ptr error) const { completion_.TrySetException(std::move(error)); }

  bool operator==(const ResultCommand& other) const { return completion_ == other.completion_; }

 protected:
  ResultCommand() = default;

 private:
  // mutable: completing the shared slot does not change the command's value.
  mutable TaskCompletionSource<T> completion_;
};

}  // namespace quintavel
