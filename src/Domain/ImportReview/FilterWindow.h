#pragma once

#include <QDate>
#include <optional>

namespace quintavel {

// The import review's date filter: both ends inclusive, an absent end open.
struct FilterWindow {
  std::optional<QDate> Start{};
  std::optional<QDate> End{};

  bool Contains(const QDate& date) const;

  bool operator==(const FilterWindow&) const = default;
};

}  // namespace quintavel
