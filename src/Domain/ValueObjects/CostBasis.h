#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

#include "Common/TextForm.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// The cost written in braces after a posting's amount: a unit cost ("{}") or the total cost of
// the quantity ("{{}}"), with the lot's acquisition date when given.
struct CostBasis {
  Money Amount{};
  bool IsTotal = false;
  std::optional<QDate> Acquired{};

  friend bool operator==(const CostBasis&, const CostBasis&) = default;

  QString ToString() const {
    return QStringLiteral("CostBasis { Amount = ") + Amount.ToString() +
           QStringLiteral(", IsTotal = ") + ToText(IsTotal) + QStringLiteral(", Acquired = ") +
           (Acquired ? QLocale().toString(*Acquired, QLocale::ShortFormat) : QString()) +
           QStringLiteral(" }");
  }
};

}  // namespace quintavel
