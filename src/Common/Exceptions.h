#pragma once

#include <QString>
#include <exception>
#include <string>

namespace quintavel {

// Base of the program's own exceptions: a message kept both as QString and as UTF-8 for what().
class Exception : public std::exception {
 public:
  explicit Exception(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const char* what() const noexcept override { return utf8_.c_str(); }
  const QString& Message() const noexcept { return message_; }

 private:
  QString message_;
  std::string utf8_;
};

// A caller used an object in a state that does not allow the call (a programming error).
class InvalidStateError : public Exception {
 public:
  using Exception::Exception;
};

// An argument outside what the callee accepts.
class BadArgumentError : public Exception {
 public:
  using Exception::Exception;
};

// An argument outside the range the callee accepts (a month 13, a year 0).
class OutOfRangeError : public BadArgumentError {
 public:
  using BadArgumentError::BadArgumentError;
};

// An operation stopped because its cancellation token was cancelled (or it timed out).
class OperationCancelled : public Exception {
 public:
  OperationCancelled() : Exception(QStringLiteral("The operation was canceled.")) {}
  using Exception::Exception;
};

// The message of any exception: what() for standard ones, a fixed text for anything else.
QString ExceptionMessage(const std::exception_ptr& error);
QString ExceptionMessage(const std::exception& error);

// An arithmetic result or a conversion beyond the range of its number type.
class OverflowError : public Exception {
 public:
  OverflowError()
      : Exception(QStringLiteral("Value was either too large or too small for a Decimal.")) {}
  using Exception::Exception;
};

// A division or remainder with a zero divisor.
class DivisionByZeroError : public Exception {
 public:
  DivisionByZeroError() : Exception(QStringLiteral("Attempted to divide by zero.")) {}
  using Exception::Exception;
};

// Text that does not have the form a parser requires.
class TextFormatError : public Exception {
 public:
  TextFormatError() : Exception(QStringLiteral("Input string was not in a correct format.")) {}
  using Exception::Exception;
};

}  // namespace quintavel
