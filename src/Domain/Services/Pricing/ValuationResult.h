#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/Services/Pricing/ValuationLine.h"
#include "Domain/ValueObjects/MixedAmount.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// An amount converted into one currency. A commodity without a rate is not an error: it adds
// nothing to `Value` and is listed in `Unpriced` (as written, in line order, repeats kept).
struct ConversionResult {
  QStringList Unpriced{};
  Money Value{};

  friend bool operator==(const ConversionResult&, const ConversionResult&) = default;
};

// Converts mixed amounts into one currency through a rate source, without rounding.
class ValuationResult {
 public:
  ValuationResult() = delete;

  // One line per commodity whose quantity is not zero (in the amount's own order, which carries
  // no meaning), each asking `source` for its rate on `date`.
  static std::vector<ValuationLine> Lines(const MixedAmount& amounts, const QString& currency,
                                          const IRateSource& source, const QDate& date);

  // The lines' converted amounts summed into `currency` as given (a missing one counts 0), and
  // the commodities that had no rate.
  static ConversionResult Convert(const MixedAmount& amounts, const QString& currency,
                                  const IRateSource& source, const QDate& date);
};

}  // namespace quintavel
