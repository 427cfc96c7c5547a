#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/TextForm.h"

namespace quintavel {

// A value that may be absent. The default is None.
template <class T>
class Option {
 public:
  Option() = default;

  static Option Some(T value) { return Option(std::move(value)); }
  static Option None() { return Option(); }

  bool HasValue() const noexcept { return value_.has_value(); }

  // The held value; reading it from None is a programming error of the caller.
  const T& Value() const& {
    ThrowIfNone();
    return *value_;
  }
  T Value() && {
    ThrowIfNone();
    return std::move(*value_);
  }

  bool operator==(const Option&) const = default;

  QString ToString() const {
    return value_ ? QStringLiteral("Some(") + ToText(*value_) + u')' : QStringLiteral("None");
  }

 private:
  explicit Option(T value) : value_(std::move(value)) {}

  void ThrowIfNone() const {
    if (!value_) {
      throw InvalidStateError(QStringLiteral("Cannot access value of None option"));
    }
  }

  std::optional<T> value_;
};

template <class T>
Option<T> Some(T value) {
  return Option<T>::Some(std::move(value));
}

}  // namespace quintavel
