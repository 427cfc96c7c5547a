#pragma once

#include <QLatin1String>
#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// Where a remembered journal lives: a plain path, a path below the platform's journals root, or a
// storage provider's handle. A location is exactly one of the cases; kTag is the case's "$type" in
// the settings file. A text field that the settings file held as null (or left out) is a null
// QString, and it is written back as null.
class JournalLocation {
 public:
  // A journal folder or entry file by absolute path.
  struct LocalPath {
    static constexpr QLatin1String kTag{"local"};
    QString Path{};

    bool operator==(const LocalPath&) const = default;
    QString ToString() const;
  };

  // A journal below the platform's journals root, by its path relative to that root.
  struct AppPrivate {
    static constexpr QLatin1String kTag{"appPrivate"};
    QString RelativePath{};

    bool operator==(const AppPrivate&) const = default;
    QString ToString() const;
  };

  // A journal reached through an external storage provider's handle.
  struct External {
    static constexpr QLatin1String kTag{"external"};
    QString Handle{};
    QString DisplayName{};

    bool operator==(const External&) const = default;
    QString ToString() const;
  };

  using Case = std::variant<LocalPath, AppPrivate, External>;

  // An empty LocalPath, so locations fit in containers and results.
  JournalLocation() = default;
  template <class T>
  requires std::is_constructible_v<Case, T&&> JournalLocation(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  // The case when this location is of kind T, else nullptr.
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  // For std::visit over the cases.
  const Case& Value() const noexcept { return case_; }

  // The case's tag ("local", "appPrivate" or "external").
  QLatin1String Tag() const noexcept;

  bool operator==(const JournalLocation&) const = default;
  // The case's record form, e.g. "LocalPath { Path = /home/me/books }".
  QString ToString() const;

 private:
  Case case_;
};

}  // namespace quintavel
