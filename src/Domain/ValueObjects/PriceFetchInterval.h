#pragma once

#include <QString>
#include <QStringView>

namespace quintavel {

// How often prices are fetched automatically. The numbers are part of the stored form: a
// configuration file may hold the number in place of the name.
enum class PriceFetchInterval {
  Off = 0,
  Hourly = 1,
  Daily = 2,
};

// The member's name ("Off", "Hourly", "Daily"), the form the configuration file stores.
QString PriceFetchIntervalName(PriceFetchInterval interval);

// Reads a stored interval back: a member's exact name (letter case included) or its number written
// in decimal digits; any other text gives Off.
PriceFetchInterval PriceFetchIntervalFromText(QStringView text);

// The member's name, for the text forms of records that hold an interval.
QString ToText(PriceFetchInterval interval);

}  // namespace quintavel
