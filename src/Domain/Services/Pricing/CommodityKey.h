#pragma once

#include <QString>

#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

// What rate lookups compare a commodity by: the ISO code of a known currency symbol ("$" gives
// "USD"), else the text as written. Keys compare ordinally, so "usd" is not "USD" here.
inline QString CommodityKey(const QString& commodity) {
  auto iso = CurrencyEquivalence::ResolveIso(commodity);
  return iso ? *std::move(iso) : commodity;
}

}  // namespace quintavel
