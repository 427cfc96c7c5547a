#pragma once

#include <QString>
#include <cstddef>
#include <functional>

namespace quintavel {

// The value of an operation that gives nothing back: Result<Unit> is a plain success or failure.
struct Unit {
  static const Unit Value;

  bool operator==(const Unit&) const = default;
  QString ToString() const { return QStringLiteral("Unit { }"); }
};

inline constexpr Unit Unit::Value{};

constexpr std::size_t qHash(Unit, std::size_t = 0) noexcept { return 0; }

}  // namespace quintavel

template <>
struct std::hash<quintavel::Unit> {
  constexpr std::size_t operator()(quintavel::Unit) const noexcept { return 0; }
};
