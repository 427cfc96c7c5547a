#pragma once

#include <QString>

#include "Common/Exceptions.h"

namespace quintavel {

// An HTTP request that did not get an acceptable answer: a transport failure (no connection,
// time-out, TLS), or a status that the caller requires to be a success. StatusCode is 0 for a
// transport failure.
class HttpError : public Exception {
 public:
  explicit HttpError(QString message, int status_code = 0)
      : Exception(std::move(message)), status_code_(status_code) {}
  int StatusCode() const noexcept { return status_code_; }

  // "Response status code does not indicate success: 404 (Not Found)."
  static HttpError ForStatus(int status_code);

 private:
  int status_code_;
};

}  // namespace quintavel
