#pragma once

#include <QString>

#include "Common/TextForm.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// The price written after a posting's amount: a unit price ("@") or the total price of the
// posting's quantity ("@@").
struct PostingPrice {
  Money Amount{};
  bool IsTotal = false;

  friend bool operator==(const PostingPrice&, const PostingPrice&) = default;

  QString ToString() const {
    return QStringLiteral("PostingPrice { Amount = ") + Amount.ToString() +
           QStringLiteral(", IsTotal = ") + ToText(IsTotal) + QStringLiteral(" }");
  }
};

}  // namespace quintavel
