#include "Domain/ValueObjects/PriceFetchInterval.h"

#include <array>

namespace quintavel {

namespace {
constexpr std::array kMembers = {PriceFetchInterval::Off, PriceFetchInterval::Hourly,
                                 PriceFetchInterval::Daily};

bool IsDecimalDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}
}  // namespace

QString PriceFetchIntervalName(PriceFetchInterval interval) {
  switch (interval) {
    case PriceFetchInterval::Off:
      return QStringLiteral("Off");
    case PriceFetchInterval::Hourly:
      return QStringLiteral("Hourly");
    case PriceFetchInterval::Daily:
      return QStringLiteral("Daily");
  }
  // A value outside the members (a cast from a number) shows as its number.
  return QString::number(static_cast<int>(interval));
}

PriceFetchInterval PriceFetchIntervalFromText(QStringView text) {
  for (PriceFetchInterval member : kMembers) {
    if (text == PriceFetchIntervalName(member)) return member;
  }
  if (IsDecimalDigits(text)) {
    // Leading zeros are allowed; a number too long for an int is simply not a member.
    bool ok = false;
    const int number = text.toInt(&ok);
    for (PriceFetchInterval member : kMembers) {
      if (ok && number == static_cast<int>(member)) return member;
    }
  }
  return PriceFetchInterval::Off;
}

QString ToText(PriceFetchInterval interval) { return PriceFetchIntervalName(interval); }

}  // namespace quintavel
