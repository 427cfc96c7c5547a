#pragma once

#include <QString>
#include <exception>

#include "Common/ErrorCode.h"

namespace quintavel {

// A failure as a value: what went wrong (Code) and the text a screen shows (Message).
struct Error {
  ErrorCode Code;
  QString Message;

  bool operator==(const Error&) const = default;

  static Error NotFound(QString message);
  // Keeps only the exception's message; its type is dropped.
  static Error FromException(const std::exception& exception,
                             ErrorCode code = ErrorCode::Exception);
  static Error FromException(const std::exception_ptr& exception,
                             ErrorCode code = ErrorCode::Exception);

  QString ToString() const;
};

}  // namespace quintavel
