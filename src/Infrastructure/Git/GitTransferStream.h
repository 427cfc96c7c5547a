#pragma once

#include <chrono>
#include <stop_token>

namespace quintavel::git {

// Every network connection libgit2 opens (plain, and underneath TLS) goes through one socket
// stream of ours, so that a transfer to a server that stops answering ends: a connect, read or
// write that makes no progress for the stall time-out fails, and one whose transfer was
// cancelled fails at once (libgit2 has neither for its own sockets).
//
// The limits are those of the transfer running on the calling thread (ScopedTransferLimits),
// else the default stall time-out without cancellation.
class ScopedTransferLimits {
 public:
  ScopedTransferLimits(std::chrono::milliseconds stall, std::stop_token stop);
  ~ScopedTransferLimits();
  ScopedTransferLimits(const ScopedTransferLimits&) = delete;
  ScopedTransferLimits& operator=(const ScopedTransferLimits&) = delete;

 private:
  const void* previous_;
};

// 100 s unless set (tests shorten it).
std::chrono::milliseconds TransferStallTimeout();
void SetTransferStallTimeout(std::chrono::milliseconds stall);

// Installs the stream for the process; later calls do nothing. Called when libgit2 is loaded.
void RegisterTimedSocketStream();

}  // namespace quintavel::git
