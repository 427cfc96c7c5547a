#pragma once

#include <QStringView>

namespace quintavel {

// Regular expressions that users type or that arrive in synced files. A hostile or careless
// pattern must not hang the program, so matching runs under backtracking limits, and compiled
// patterns are kept in a small shared cache because rules test the same pattern on every record.
class UserRegex final {
 public:
  UserRegex() = delete;

  // Whether `pattern` matches anywhere in `input` (Unicode-aware classes, "." stops at a line
  // break, "^"/"$" anchor to the whole input). An invalid pattern, or a match that gives up at the
  // backtracking limits, gives false; never throws. Safe to call from any thread.
  static bool IsMatch(QStringView input, QStringView pattern, bool ignore_case = false) noexcept;

  // How many compiled patterns the cache keeps; the least recently used one goes first.
  static constexpr int kCacheCapacity = 64;
};

}  // namespace quintavel
