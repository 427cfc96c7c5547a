#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace quintavel {

class CancellationTokenRegistration;

// A request to stop an operation, passed last to asynchronous operations. The default token is
// never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;
  explicit CancellationToken(std::stop_token token) : token_(std::move(token)) {}

  static CancellationToken None() { return {}; }

  bool IsCancellationRequested() const noexcept { return token_.stop_requested(); }
  bool CanBeCancelled() const noexcept { return token_.stop_possible(); }
  // Throws OperationCancelled when cancellation was requested.
  void ThrowIfCancellationRequested() const;

  // Runs `callback` once when cancellation is requested (at once, on this thread, when it already
  // was; otherwise on the thread that cancels). Dropping the registration unhooks the callback.
  [[nodiscard]] CancellationTokenRegistration Register(std::function<void()> callback) const;

  const std::stop_token& StopToken() const noexcept { return token_; }

 private:
  std::stop_token token_;
};

class CancellationTokenRegistration {
 public:
  CancellationTokenRegistration() = default;
  CancellationTokenRegistration(const std::stop_token& token, std::function<void()> callback);
  // Unhooks the callback; waits if it is running on another thread right now.
  void Dispose() { callback_.reset(); }

 private:
  std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

// Owner side of a token.
class CancellationTokenSource {
 public:
  CancellationToken Token() const { return CancellationToken(source_.get_token()); }
  void Cancel() noexcept { source_.request_stop(); }
  bool IsCancellationRequested() const noexcept { return source_.stop_requested(); }

 private:
  std::stop_source source_;
};

}  // namespace quintavel
