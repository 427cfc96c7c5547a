#pragma once

#include <exception>

namespace quintavel {

// The retry test of the HTTP remotes: whether a failed exchange may succeed when tried again.
// Transport failures (HttpError without a status), socket and I/O errors, time-outs and
// cancellations count, also as a nested exception at any depth; an answer with any status never
// reaches here, since statuses are judged by the caller.
class TransientError final {
 public:
  TransientError() = delete;
  static bool IsTransientHttp(std::exception_ptr error);
};

}  // namespace quintavel
