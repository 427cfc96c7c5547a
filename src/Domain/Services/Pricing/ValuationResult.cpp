#include "Domain/Services/Pricing/ValuationResult.h"

namespace quintavel {

std::vector<ValuationLine> ValuationResult::Lines(const MixedAmount& amounts,
                                                  const QString& currency,
                                                  const IRateSource& source, const QDate& date) {
  std::vector<ValuationLine> lines;
  for (auto it = amounts.Amounts().cbegin(); it != amounts.Amounts().cend(); ++it) {
    const Decimal native = it.value();
    if (native.IsZero()) continue;
    const QString& commodity = it.key().Symbol;
    if (const auto rate = source.GetRate(commodity, currency, date)) {
      lines.push_back({commodity, native, native * *rate});
    } else {
      lines.push_back({commodity, native, std::nullopt});
    }
  }
  return lines;
}

ConversionResult ValuationResult::Convert(const MixedAmount& amounts, const QString& currency,
                                          const IRateSource& source, const QDate& date) {
  Decimal total;
  QStringList unpriced;
  for (const ValuationLine& line : Lines(amounts, currency, source, date)) {
    if (line.Converted) {
      total += *line.Converted;
    } else {
      unpriced.append(line.Commodity);
    }
  }
  return {std::move(unpriced), Money(total, currency)};
}

}  // namespace quintavel
