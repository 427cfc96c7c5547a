#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <ostream>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"
#include "Support/ScopedLocale.h"

namespace quintavel {

// Readable failure messages for amounts.
inline void PrintTo(const Money& money, std::ostream* out) {
  *out << money.Amount.ToString().toStdString() << " \"" << money.Commodity.Symbol.toStdString()
       << '"';
}

namespace testing_money {

inline Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

using ScopedLocale = quintavel::testing::ScopedLocale;

}  // namespace testing_money
}  // namespace quintavel
