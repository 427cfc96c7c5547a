#pragma once

#include <QStringView>
#include <chrono>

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

  // The processor time that matching may take over a whole run (say, one rule over every
  // record). Each match stays within the backtracking limits, but a hostile pattern reaches them
  // on every input, and a run over thousands of records would take minutes. Once the time is
  // spent, every further match on the budget's thread gives false at once, and Exhausted() tells
  // the run so it can report it.
  class CostBudget final {
   public:
    explicit CostBudget(std::chrono::nanoseconds allowance) : allowance_(allowance) {}
    bool Exhausted() const { return exhausted_; }
    std::chrono::nanoseconds Spent() const { return spent_; }

   private:
    friend class UserRegex;
    std::chrono::nanoseconds allowance_;
    std::chrono::nanoseconds spent_{0};
    bool exhausted_ = false;
  };

  // Charges every match made on this thread to `budget` while it lives (scopes nest; the inner
  // one counts).
  class CostScope final {
   public:
    explicit CostScope(CostBudget& budget);
    ~CostScope();
    CostScope(const CostScope&) = delete;
    CostScope& operator=(const CostScope&) = delete;

   private:
    CostBudget* previous_;
  };

 private:
  static bool IsMatchUnbudgeted(QStringView input, QStringView pattern, bool ignore_case) noexcept;
};

}  // namespace quintavel
