/*
 * Turns decimals, chart axis values and price fetch results into the strings the report screens
 * show. Money goes through the formatter that CurrencyFormatConverter holds, asked for again on
 * each call, and falls back to the default locale while none is set. Axis values are rounded as
 * doubles, converted to decimals and then take the same path as whole amounts. The functions keep
 * no state of their own.
 */
#include "Ui/ViewModels/Reports/ReportAmountText.h"

#include <QStringList>
#include <QStringView>
#include <cmath>

#include "Domain/ValueObjects/DigitGrouping.h"
#include "Ui/Converters/CurrencyFormatConverter.h"

namespace quintavel {

namespace {

QString LocaleCurrency(Decimal amount, int decimals) {
  const QLocale locale;
  // Rounded as decimals first, so the double only carries the digits that are shown.
  const double rounded = amount.Round(decimals, MidpointRounding::AwayFromZero).ToDouble();
  return locale.toCurrencyString(rounded, locale.currencySymbol(), decimals);
}

}  // namespace

QString ReportAmountText::FormatNumber(Decimal value, int decimals, const QLocale& locale) {
  // A locale can be told to omit group separators; an empty separator then carries that choice
  // into GroupDigits.
  const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  return GroupDigits(value.ToFixed(decimals, MidpointRounding::AwayFromZero),
                     grouping ? locale.groupSeparator() : QString(), locale.decimalPoint(),
                     locale.negativeSign());
}

QString ReportAmountText::FormatMoney(Decimal amount) {
  if (const auto formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatDisplay(amount);
  }
  return LocaleCurrency(amount, 2);
}

QString ReportAmountText::FormatMoneyNoDecimals(Decimal amount) {
  if (const auto formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatNoDecimals(amount);
  }
  return LocaleCurrency(amount, 0);
}

QString ReportAmountText::FormatAxisValue(double value) {
  // NaN and infinities give an empty label, since neither has digits to parse.
  if (!std::isfinite(value)) return QString();
  // Axis values are whole amounts on screen; beyond the decimal range there is nothing to show.
  const double rounded = std::round(value);
  if (std::fabs(rounded) > 7.9e27) return QString();
  // Format 'f' with no decimals writes plain digits without an exponent, so 1.5e6 is parsed from
  // "1500000".
  const std::optional<Decimal> amount = Decimal::TryParse(QString::number(rounded, 'f', 0));
  return amount ? FormatMoneyNoDecimals(*amount) : QString();
}

QString ReportAmountText::MissingPrices(const QString& unpriced_commodities) {
  if (unpriced_commodities.isEmpty()) return QString();
  return QStringLiteral("Missing price for: ") + unpriced_commodities +
         QStringLiteral(". Fetch prices or add them manually.");
}

QString ReportAmountText::FetchOutcome(const PriceFetchResult& fetched) {
  // Tested first, so a fetch that added nothing but left XYZ unpriced reads "Added 0; missing
  // price for XYZ." and not that prices are up to date.
  if (!fetched.StillUnpriced.isEmpty()) {
    return QStringLiteral("Added ") + QString::number(fetched.Added) +
           QStringLiteral("; missing price for ") +
           fetched.StillUnpriced.join(QStringLiteral(", ")) + u'.';
  }
  if (fetched.Added != 0) {
    return QStringLiteral("Added ") + QString::number(fetched.Added) + QStringLiteral(" price(s).");
  }
  return QStringLiteral("Prices are up to date.");
}

QString ReportAmountText::FetchErrors(const PriceFetchResult& fetched) {
  QStringList messages;
  for (const Error& error : fetched.Errors) messages.append(error.Message);
  return messages.join(QStringLiteral("; "));
}

}  // namespace quintavel
