#pragma once

#include <QLocale>
#include <QString>

#include "Application/Contracts/IPriceFetchService.h"
#include "Common/Decimal.h"

namespace quintavel {

// The texts of amounts on the report screens.
class ReportAmountText {
 public:
  ReportAmountText() = delete;

  // A number with `decimals` places (rounded half away from zero) and the locale's group
  // separators, decimal point and minus sign: 1234.5 with 2 places is "1,234.50" in en-US.
  static QString FormatNumber(Decimal value, int decimals, const QLocale& locale = QLocale());

  // Money through the shared formatter ("$1,234.50", symbol placed as configured), or, while no
  // formatter is set, in the current locale's currency format with two decimals.
  static QString FormatMoney(Decimal amount);

  // The same rounded to a whole amount.
  static QString FormatMoneyNoDecimals(Decimal amount);

  // The same for a chart axis value.
  static QString FormatAxisValue(double value);

  // What a value that cannot be given shows: an em dash.
  static QString Missing() { return QStringLiteral("\u2014"); }

  // The price line of a report that values holdings: "Missing price for: AAPL, EUR. Fetch prices
  // or add them manually."; empty when every commodity has a price.
  static QString MissingPrices(const QString& unpriced_commodities);
  // What a price fetch did: "Added 2; missing price for XYZ.", "Added 2 price(s)." or "Prices
  // are up to date."
  static QString FetchOutcome(const PriceFetchResult& fetched);
  // The fetch's errors in one line ("; " between them); empty without errors.
  static QString FetchErrors(const PriceFetchResult& fetched);
};

}  // namespace quintavel
