#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>

namespace quintavel {

// A file's path as the platform gives it. Distinct from FolderPath: the two never compare.
struct FilePath {
  QString Value;

  bool operator==(const FilePath&) const = default;
  QString ToString() const { return Value; }
};

// A folder's path as the platform gives it.
struct FolderPath {
  QString Value;

  bool operator==(const FolderPath&) const = default;
  QString ToString() const { return Value; }
};

inline std::size_t qHash(const FilePath& path, std::size_t seed = 0) noexcept {
  return qHash(path.Value, seed);
}
inline std::size_t qHash(const FolderPath& path, std::size_t seed = 0) noexcept {
  return qHash(path.Value, seed);
}

}  // namespace quintavel
