#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// An option of an import review. The review screen passes a list holding MatchTransfers when a
// bank row may be merged into the other side of a transfer already in the journal.
class ReconcileOption {
 public:
  struct MatchTransfers {
    bool operator==(const MatchTransfers&) const = default;
  };

  using Case = std::variant<MatchTransfers>;

  ReconcileOption() = default;
  template <class T>
  requires std::is_constructible_v<Case, T&&> ReconcileOption(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each case converts

  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  const Case& Value() const noexcept { return case_; }

  // Options carry no data, so two options of the same case are equal.
  bool operator==(const ReconcileOption&) const = default;

 private:
  Case case_{MatchTransfers{}};
};

}  // namespace quintavel
