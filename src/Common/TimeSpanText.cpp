#include "Common/TimeSpanText.h"

#include <cstdint>

namespace quintavel {

QString FormatTimeSpan(std::chrono::milliseconds span) {
  const std::int64_t count = span.count();
  // Unsigned magnitude, so that the most negative value has one too.
  const std::uint64_t magnitude =
      count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : count;
  const std::uint64_t total_seconds = magnitude / 1000;
  const std::uint64_t milliseconds = magnitude % 1000;
  const std::uint64_t days = total_seconds / 86400;
  const std::uint64_t hours = total_seconds / 3600 % 24;
  const std::uint64_t minutes = total_seconds / 60 % 60;
  const std::uint64_t seconds = total_seconds % 60;

  QString text;
  if (count < 0) text += QLatin1Char('-');
  if (days > 0) text += QString::number(days) + QLatin1Char('.');
  text += QStringLiteral("%1:%2:%3")
              .arg(hours, 2, 10, QLatin1Char('0'))
              .arg(minutes, 2, 10, QLatin1Char('0'))
              .arg(seconds, 2, 10, QLatin1Char('0'));
  // The text has 100 ns resolution; a millisecond is 10 000 of those.
  if (milliseconds > 0) {
    text +=
        QLatin1Char('.') + QStringLiteral("%1").arg(milliseconds * 10000, 7, 10, QLatin1Char('0'));
  }
  return text;
}

}  // namespace quintavel
