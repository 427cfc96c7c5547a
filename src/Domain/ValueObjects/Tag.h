#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>

namespace quintavel {

// A name:value tag from a record's header comment.
struct Tag {
  QString Name{};
  QString Value{};

  // Both texts equal, ordinal.
  bool operator==(const Tag&) const = default;
  QString ToString() const;
};

inline std::size_t qHash(const Tag& tag, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, tag.Name, tag.Value);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::Tag> {
  std::size_t operator()(const quintavel::Tag& tag) const noexcept { return quintavel::qHash(tag); }
};
