#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// One price directive: on `Date`, one unit of `From` costs `Rate` units of `To`.
struct Price {
  QDate Date{};
  QString From{};
  QString To{};
  Decimal Rate{};

  // Equal dates, ordinal-equal texts, numerically equal rates.
  friend bool operator==(const Price&, const Price&) = default;

  QString ToString() const {
    return QStringLiteral("Price { Date = ") + QLocale().toString(Date, QLocale::ShortFormat) +
           QStringLiteral(", From = ") + From + QStringLiteral(", To = ") + To +
           QStringLiteral(", Rate = ") + ToLocaleNumberText(Rate) + QStringLiteral(" }");
  }
};

}  // namespace quintavel
