#pragma once

#include <QString>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// How many units of `To` one unit of `From` costs.
struct ExchangeRate {
  QString From{};
  QString To{};
  Decimal Rate{};

  // Ordinal-equal texts, numerically equal rates.
  friend bool operator==(const ExchangeRate&, const ExchangeRate&) = default;

  QString ToString() const {
    return QStringLiteral("ExchangeRate { From = ") + From + QStringLiteral(", To = ") + To +
           QStringLiteral(", Rate = ") + ToLocaleNumberText(Rate) + QStringLiteral(" }");
  }
};

}  // namespace quintavel
