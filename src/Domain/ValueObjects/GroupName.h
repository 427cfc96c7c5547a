#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>

namespace quintavel {

// The name of a group of budget categories, kept exactly as given (not trimmed).
struct GroupName {
  QString Value;

  // The group of categories that have none.
  static const GroupName Empty;

  // Empty for a null, empty or white-space text; otherwise the text unchanged.
  static GroupName From(const QString& text) {
    return text.trimmed().isEmpty() ? Empty : GroupName{text};
  }

  bool operator==(const GroupName&) const = default;
  QString ToString() const { return Value; }
};

// Constant-initialised (an empty QString needs no code), so usable from any static initialiser.
inline const GroupName GroupName::Empty{};

inline std::size_t qHash(const GroupName& name, std::size_t seed = 0) noexcept {
  return qHash(name.Value, seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::GroupName> {
  std::size_t operator()(const quintavel::GroupName& name) const noexcept {
    return quintavel::qHash(name);
  }
};
