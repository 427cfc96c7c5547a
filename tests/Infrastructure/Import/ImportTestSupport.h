#pragma once

#include <QString>
#include <ostream>

#include "Common/Decimal.h"

namespace quintavel {

// GoogleTest prints the importers' records and decimals through their text form.
template <class T>
requires requires(const T& value) {
  { value.ToString() } -> std::convertible_to<QString>;
}
void PrintTo(const T& value, std::ostream* out) { *out << value.ToString().toStdString(); }

inline Decimal Dec(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

}  // namespace quintavel
