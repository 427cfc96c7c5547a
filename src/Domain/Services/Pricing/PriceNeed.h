#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace quintavel {

// A commodity of the journal that lacks rates to the reporting currency, and the date of the
// earliest record that uses it.
struct PriceNeed {
  QString Commodity{};
  QDate From{};

  friend bool operator==(const PriceNeed&, const PriceNeed&) = default;

  QString ToString() const {
    return QStringLiteral("PriceNeed { Commodity = ") + Commodity + QStringLiteral(", From = ") +
           QLocale().toString(From, QLocale::ShortFormat) + QStringLiteral(" }");
  }
};

}  // namespace quintavel
