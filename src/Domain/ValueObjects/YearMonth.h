#pragma once

#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <compare>
#include <cstddef>
#include <functional>

namespace quintavel {

// A month of a year (month 1 to 12), such as a budget month.
struct YearMonth {
  int Year = 0;
  int Month = 0;

  // The local clock's year and month.
  static YearMonth Current();
  static YearMonth From(const QDate& date);

  YearMonth Next() const { return AddMonths(1); }
  // `months` later (earlier when negative), counted on Year * 12 + Month - 1.
  YearMonth AddMonths(int months) const;

  // BadArgumentError for a month outside 1 to 12 or a year outside 1 to 9999.
  QDate FirstDay() const;
  QDate LastDay() const;
  bool Contains(const QDate& date) const;

  // Negative, zero or positive as this month comes before, with or after `other`, by
  // Year * 12 + Month.
  int CompareTo(const YearMonth& other) const;

  bool operator==(const YearMonth&) const = default;
  // By year, then month.
  auto operator<=>(const YearMonth&) const = default;

  // "2024-01": four-digit year, two-digit month.
  QString ToString() const;
};

inline std::size_t qHash(const YearMonth& month, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, month.Year, month.Month);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::YearMonth> {
  std::size_t operator()(const quintavel::YearMonth& month) const noexcept {
    return quintavel::qHash(month);
  }
};
