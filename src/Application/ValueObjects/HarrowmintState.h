#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// What the companion tool is doing, as the screens see it: exactly one of six cases. Immutable;
// two states are equal when they are the same case with equal fields (progress values compare as
// numbers, two NaNs counting as equal).
class HarrowmintState {
 public:
  // No executable at the effective path.
  struct NotInstalledState {
    bool operator==(const NotInstalledState&) const = default;
    QString ToString() const;
  };
  // The executable is there; its version, absent when it could not be read.
  struct InstalledState {
    std::optional<QString> Version{};
    bool operator==(const InstalledState&) const = default;
    QString ToString() const;
  };
  // The release folder offers another version than the installed one.
  struct UpdateAvailable {
    QString CurrentVersion{};
    QString AvailableVersion{};
    bool operator==(const UpdateAvailable&) const = default;
    QString ToString() const;
  };
  // An installation or update is under way; Progress is the fraction done, 0 to 1.
  struct Downloading {
    QString Operation{};
    double Progress = 0;
    bool operator==(const Downloading& other) const;
    QString ToString() const;
  };
  // The tool is running (a sync, a teach run or a test run).
  struct Syncing {
    QString Operation{};
    bool operator==(const Syncing&) const = default;
    QString ToString() const;
  };
  // The last operation failed; PreviousState is the state to fall back to (never an Error).
  struct Error {
    QString Message{};
    std::shared_ptr<const HarrowmintState> PreviousState{};
    bool operator==(const Error& other) const;
    QString ToString() const;
  };

  using Case =
      std::variant<NotInstalledState, InstalledState, UpdateAvailable, Downloading, Syncing, Error>;

  HarrowmintState() : case_(NotInstalledState{}) {}
  template <class T>
  requires std::is_constructible_v<Case, T&&> HarrowmintState(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  // An Error over `previous`, unwrapped so that an Error never holds an Error.
  static HarrowmintState ErrorOver(QString message, const HarrowmintState& previous);
  // This state, or the state an Error falls back to (again and again while that is an Error).
  HarrowmintState Unwrapped() const;

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  const Case& Value() const noexcept { return case_; }

  bool operator==(const HarrowmintState&) const = default;
  std::size_t Hash() const;
  QString ToString() const;

 private:
  Case case_;
};

}  // namespace quintavel
