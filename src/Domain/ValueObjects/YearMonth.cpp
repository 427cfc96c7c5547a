#include "Domain/ValueObjects/YearMonth.h"

#include <cstdint>

#include "Common/Exceptions.h"

namespace quintavel {

namespace {

std::int64_t MonthCount(const YearMonth& month) {
  return static_cast<std::int64_t>(month.Year) * 12 + month.Month;
}

void ThrowIfOutOfRange(const YearMonth& month) {
  if (month.Month < 1 || month.Month > 12 || month.Year < 1 || month.Year > 9999) {
    throw OutOfRangeError(
        QStringLiteral("Year, Month, and Day parameters describe an un-representable DateTime."));
  }
}

}  // namespace

YearMonth YearMonth::Current() { return From(QDate::currentDate()); }

YearMonth YearMonth::From(const QDate& date) { return YearMonth{date.year(), date.month()}; }

YearMonth YearMonth::AddMonths(int months) const {
  const std::int64_t count = MonthCount(*this) - 1 + months;
  // Floor division, so months before year 0 still land on 1 to 12.
  std::int64_t year = count / 12;
  std::int64_t month_index = count % 12;
  if (month_index < 0) {
    month_index += 12;
    --year;
  }
  return YearMonth{static_cast<int>(year), static_cast<int>(month_index) + 1};
}

QDate YearMonth::FirstDay() const {
  ThrowIfOutOfRange(*this);
  return QDate(Year, Month, 1);
}

QDate YearMonth::LastDay() const {
  const QDate first = FirstDay();
  return QDate(Year, Month, first.daysInMonth());
}

bool YearMonth::Contains(const QDate& date) const {
  return date.isValid() && date.year() == Year && date.month() == Month;
}

int YearMonth::CompareTo(const YearMonth& other) const {
  const std::int64_t left = MonthCount(*this);
  const std::int64_t right = MonthCount(other);
  return left < right ? -1 : (left > right ? 1 : 0);
}

QString YearMonth::ToString() const {
  return QStringLiteral("%1-%2").arg(Year, 4, 10, QChar(u'0')).arg(Month, 2, 10, QChar(u'0'));
}

}  // namespace quintavel
