#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <ostream>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// Readable failure messages for amounts.
inline void PrintTo(const Money& money, std::ostream* out) {
  *out << money.Amount.ToString().toStdString() << " \"" << money.Commodity.Symbol.toStdString()
       << '"';
}

namespace testing_money {

inline Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Sets the user's locale for one test and puts the previous one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(previous_); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  QLocale previous_;
};

}  // namespace testing_money
}  // namespace quintavel
