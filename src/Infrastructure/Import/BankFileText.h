#pragma once

#include <QDate>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "Common/Decimal.h"

namespace quintavel::bank_text {

// What a single comma means in a number that has no period.
enum class LoneComma {
  // The decimal mark, except before exactly three digits, where it groups thousands:
  // "12,50" is 12.50 and "1,234" is 1234.
  DecimalUnlessThreeDigits,
  // Always the decimal mark, as OFX defines it: "1,234" is 1.234.
  Decimal,
};

// A number as banks write it, whatever their country: white space around it, one sign before or
// after the digits, "," or "." as the decimal mark and the other one grouping digits. With both
// present the later one is the decimal mark ("1,234.56" and "1.234,56" are both 1234.56); a mark
// that occurs more than once groups digits ("1.234.567"). No exponent, no currency sign. Nothing
// for any other text or a value beyond the decimal range.
std::optional<Decimal> ParseNumber(QStringView text, LoneComma lone_comma);

// The whole text against a date pattern: "yyyy" four digits, "MM" and "dd" two, "M" and "d" one
// or two; every other character must stand as written. No white space around it; an impossible
// date (month 13, 30 February) fails.
std::optional<QDate> MatchDatePattern(QStringView text, QStringView pattern);

// Which of the two leading numbers of a date such as "03/04/2024" is the day.
enum class DayMonthOrder {
  // Not known: only a date whose numbers settle it is read.
  Unknown,
  MonthFirst,
  DayFirst,
};

// The order a single date settles by itself: a number above 12 is the day; day and month alike
// read either way. Unknown for "03/04/2024" and for texts of another form.
DayMonthOrder OrderOf(QStringView text);

// True for a numeric day-and-month date that reads as two different days ("03/04/2024").
bool IsAmbiguousDate(QStringView text);

// The order of a column of dates, from the cells whose numbers settle it: a value above 12 in
// the first place makes the column day-first, in the second month-first. Unknown when no cell
// settles it or cells disagree.
DayMonthOrder InferDayMonthOrder(const QStringList& cells);

// A date written in one of the common free forms, with or without a time of day:
// ISO 8601 ("2024-01-15", "2024-01-15T10:30:00", "2024-01-15T23:30:00+02:00"), year first with
// slashes ("2024/1/15 10:30"), day and month as numbers in `order` ("1/15/2024 10:30 AM",
// "15.01.2024"), and English month names ("January 15, 2024", "15 Jan 2024",
// "Mon, 15 Jan 2024 10:30:00 GMT"). A time's offset from UTC is read past: the day is the one
// written.
std::optional<QDate> ParseFreeFormDate(QStringView text,
                                       DayMonthOrder order = DayMonthOrder::Unknown);

}  // namespace quintavel::bank_text
