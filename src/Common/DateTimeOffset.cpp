#include "Common/DateTimeOffset.h"

#include <QTime>

#include "Common/Exceptions.h"

namespace quintavel {

namespace {

// Julian day number of 0001-01-01 in the proleptic Gregorian calendar, where tick 0 lies.
constexpr qint64 kJulianDayOfTickZero = 1721426;
// Ticks from 0001-01-01 to the Unix epoch.
constexpr qint64 kUnixEpochTicks = 719162 * DateTimeOffset::kTicksPerDay;

bool InRange(qint64 ticks) { return ticks >= 0 && ticks <= DateTimeOffset::kMaxTicks; }

void CheckRange(qint64 clock_ticks, std::chrono::minutes offset) {
  if (offset > DateTimeOffset::kMaxOffset || offset < -DateTimeOffset::kMaxOffset) {
    throw OutOfRangeError(QStringLiteral("Offset must be within plus or minus 14 hours."));
  }
  if (!InRange(clock_ticks) ||
      !InRange(clock_ticks - offset.count() * DateTimeOffset::kTicksPerMinute)) {
    throw OutOfRangeError(
        QStringLiteral("The date and time is outside the range of 0001-01-01 to 9999-12-31."));
  }
}

qint64 DayTicks(QDate date) {
  return (date.toJulianDay() - kJulianDayOfTickZero) * DateTimeOffset::kTicksPerDay;
}

// A strict left-to-right reader over the text.
class Reader {
 public:
  explicit Reader(QStringView text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Peek(char16_t c) const { return !AtEnd() && text_[pos_] == c; }
  bool Take(char16_t c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` ASCII digits.
  std::optional<int> Digits(int count) {
    if (text_.size() - pos_ < count) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char16_t c = text_[pos_ + i].unicode();
      if (c < u'0' || c > u'9') return std::nullopt;
      value = value * 10 + (c - u'0');
    }
    pos_ += count;
    return value;
  }
  // One to `max` digits of a decimal fraction, as ticks (seven digits' worth).
  std::optional<qint64> FractionTicks(int max) {
    qint64 value = 0;
    int count = 0;
    while (!AtEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
      if (++count > max) return std::nullopt;
      value = value * 10 + (text_[pos_].unicode() - u'0');
      ++pos_;
    }
    if (count == 0) return std::nullopt;
    for (; count < max; ++count) value *= 10;
    return value;
  }

 private:
  QStringView text_;
  qsizetype pos_ = 0;
};

// The offset the system's local time has at that clock time.
std::chrono::minutes LocalOffsetAt(QDate date, int hour, int minute, int second) {
  const QDateTime local(date, QTime(hour, minute, second), Qt::LocalTime);
  return std::chrono::minutes(local.offsetFromUtc() / 60);
}

}  // namespace

DateTimeOffset::DateTimeOffset(QDate date, int hour, int minute, int second, qint64 fraction_ticks,
                               std::chrono::minutes offset) {
  if (!date.isValid() || date.year() < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || fraction_ticks < 0 || fraction_ticks >= kTicksPerSecond) {
    throw OutOfRangeError(
        QStringLiteral("Year, Month, Day, Hour, Minute, Second or fraction out of range."));
  }
  const qint64 ticks =
      DayTicks(date) + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + fraction_ticks;
  *this = FromClockTicks(ticks, offset);
}

DateTimeOffset DateTimeOffset::FromClockTicks(qint64 clock_ticks, std::chrono::minutes offset) {
  CheckRange(clock_ticks, offset);
  return DateTimeOffset(clock_ticks, static_cast<int>(offset.count()));
}

DateTimeOffset DateTimeOffset::FromQDateTime(const QDateTime& value) {
  if (!value.isValid()) throw BadArgumentError(QStringLiteral("The date and time is not valid."));
  const QTime time = value.time();
  return DateTimeOffset(value.date(), time.hour(), time.minute(), time.second(),
                        time.msec() * qint64{10'000},
                        std::chrono::minutes(value.offsetFromUtc() / 60));
}

DateTimeOffset DateTimeOffset::UtcNow() {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<duration<qint64, std::ratio<1, kTicksPerSecond>>>(
      system_clock::now().time_since_epoch());
  return DateTimeOffset(kUnixEpochTicks + since_epoch.count(), 0);
}

std::optional<DateTimeOffset> DateTimeOffset::TryParse(QStringView text) {
  Reader in(text.trimmed());
  const auto year = in.Digits(4);
  if (!year || !in.Take(u'-')) return std::nullopt;
  const auto month = in.Digits(2);
  if (!month || !in.Take(u'-')) return std::nullopt;
  const auto day = in.Digits(2);
  if (!day) return std::nullopt;
  const QDate date(*year, *month, *day);
  if (!date.isValid() || *year < 1) return std::nullopt;

  int hour = 0;
  int minute = 0;
  int second = 0;
  qint64 fraction = 0;
  if (in.Take(u'T') || in.Take(u' ')) {
    const auto h = in.Digits(2);
    if (!h || !in.Take(u':')) return std::nullopt;
    const auto m = in.Digits(2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (in.Take(u':')) {
      const auto s = in.Digits(2);
      if (!s) return std::nullopt;
      second = *s;
      if (in.Take(u'.')) {
        const auto f = in.FractionTicks(7);
        if (!f) return std::nullopt;
        fraction = *f;
      }
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::optional<std::chrono::minutes> offset;
  if (in.Take(u'Z')) {
    offset = std::chrono::minutes(0);
  } else if (in.Peek(u'+') || in.Peek(u'-')) {
    const int sign = in.Take(u'-') ? -1 : 1;
    in.Take(u'+');
    const auto offset_hours = in.Digits(2);
    if (!offset_hours) return std::nullopt;
    int offset_minutes = 0;
    if (in.Take(u':')) {
      const auto m = in.Digits(2);
      if (!m) return std::nullopt;
      offset_minutes = *m;
    } else if (!in.AtEnd()) {
      const auto m = in.Digits(2);
      if (!m) return std::nullopt;
      offset_minutes = *m;
    }
    if (offset_minutes > 59) return std::nullopt;
    offset = std::chrono::minutes(sign * (*offset_hours * 60 + offset_minutes));
  }
  if (!in.AtEnd()) return std::nullopt;
  if (!offset) offset = LocalOffsetAt(date, hour, minute, second);

  try {
    return DateTimeOffset(date, hour, minute, second, fraction, *offset);
  } catch (const OutOfRangeError&) {
    return std::nullopt;
  }
}

QString DateTimeOffset::ToRoundTripString() const {
  const QDate date = Date();
  const qint64 time_ticks = clock_ticks_ % kTicksPerDay;
  const qint64 seconds = time_ticks / kTicksPerSecond;
  const int offset = offset_minutes_ < 0 ? -offset_minutes_ : offset_minutes_;
  return QStringLiteral("%1-%2-%3T%4:%5:%6.%7%8%9:%10")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
      .arg(time_ticks % kTicksPerSecond, 7, 10, QLatin1Char('0'))
      .arg(offset_minutes_ < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(offset / 60, 2, 10, QLatin1Char('0'))
      .arg(offset % 60, 2, 10, QLatin1Char('0'));
}

QDate DateTimeOffset::Date() const {
  return QDate::fromJulianDay(kJulianDayOfTickZero + clock_ticks_ / kTicksPerDay);
}

QDateTime DateTimeOffset::ToQDateTime() const {
  const qint64 time_ticks = clock_ticks_ % kTicksPerDay;
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(time_ticks / 10'000));
  return QDateTime(Date(), time, Qt::OffsetFromUTC, offset_minutes_ * 60);
}

}  // namespace quintavel
