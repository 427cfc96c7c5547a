#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace quintavel {

// A wall-clock date and time with its offset from UTC, to a tenth of a microsecond (a "tick" of
// 100 ns). QDateTime keeps milliseconds only, and the files we share write seven fractional
// digits, so the stored time stamps go through this type to stay exact.
//
// The valid range is 0001-01-01T00:00:00 to 9999-12-31T23:59:59.9999999 for both the clock time
// and the UTC instant, with offsets of whole minutes up to 14 hours either way.
class DateTimeOffset {
 public:
  static constexpr qint64 kTicksPerSecond = 10'000'000;
  static constexpr qint64 kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr qint64 kTicksPerDay = 24 * 60 * kTicksPerMinute;
  static constexpr qint64 kMaxTicks = 3'652'059 * kTicksPerDay - 1;  // 9999-12-31 end of day
  static constexpr std::chrono::minutes kMaxOffset{14 * 60};

  // 0001-01-01T00:00:00.0000000+00:00.
  DateTimeOffset() = default;
  // The clock time `date` `hour`:`minute`:`second` plus `fraction_ticks` (0 to 9999999) at
  // `offset`. Throws OutOfRangeError for a field or a result outside the range.
  DateTimeOffset(QDate date, int hour, int minute, int second, qint64 fraction_ticks,
                 std::chrono::minutes offset);

  // Throws OutOfRangeError when the clock time or the instant is out of range.
  static DateTimeOffset FromClockTicks(qint64 clock_ticks, std::chrono::minutes offset);
  // The clock time and offset of a valid QDateTime (local time takes the offset it has there).
  static DateTimeOffset FromQDateTime(const QDateTime& value);
  // The current instant at offset zero, as precise as the system clock.
  static DateTimeOffset UtcNow();

  // Reads an ISO 8601 date and time, invariant of the user's locale: "yyyy-MM-dd", optionally
  // followed by "T" or a blank and "HH:mm", ":ss" and "." with one to seven fractional digits,
  // then optionally "Z" or an offset "+HH:mm", "+HHmm" or "+HH" (or with "-"). Without an offset
  // the time is taken as the system's local time. Blanks around the text are ignored. Anything
  // else, or a value out of range, gives nothing.
  static std::optional<DateTimeOffset> TryParse(QStringView text);

  // The round-trip form: "yyyy-MM-ddTHH:mm:ss.fffffff" and the offset "+HH:mm" or "-HH:mm",
  // e.g. "2024-05-01T10:20:30.1234567+02:00".
  QString ToRoundTripString() const;
  QString ToString() const { return ToRoundTripString(); }

  // Ticks since 0001-01-01T00:00:00 of the clock time, and of the UTC instant.
  qint64 ClockTicks() const noexcept { return clock_ticks_; }
  qint64 UtcTicks() const noexcept { return clock_ticks_ - Offset().count() * kTicksPerMinute; }
  std::chrono::minutes Offset() const noexcept { return std::chrono::minutes(offset_minutes_); }
  // The clock time's date.
  QDate Date() const;
  // The same instant at offset zero.
  DateTimeOffset ToUtc() const { return DateTimeOffset(UtcTicks(), 0); }
  // The same clock time and offset, cut to milliseconds.
  QDateTime ToQDateTime() const;

  // Equal when the clock time and the offset are; compare UtcTicks() for the same instant.
  bool operator==(const DateTimeOffset&) const = default;

 private:
  DateTimeOffset(qint64 clock_ticks, int offset_minutes)
      : clock_ticks_(clock_ticks), offset_minutes_(offset_minutes) {}

  qint64 clock_ticks_ = 0;
  int offset_minutes_ = 0;
};

}  // namespace quintavel
