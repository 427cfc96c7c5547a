#include "Ui/ViewModels/Reports/ReportAmountText.h"

#include <QStringList>
#include <QStringView>
#include <cmath>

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
  const QString fixed = value.ToFixed(decimals, MidpointRounding::AwayFromZero);
  QStringView digits(fixed);
  const bool negative = digits.startsWith(u'-');
  if (negative) digits = digits.mid(1);
  const qsizetype dot = digits.indexOf(u'.');
  const QStringView integer = dot < 0 ? digits : digits.first(dot);
  const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  QString text;
  if (negative) text += locale.negativeSign();
  for (qsizetype i = 0; i < integer.size(); ++i) {
    if (grouping && i > 0 && (integer.size() - i) % 3 == 0) text += locale.groupSeparator();
    text += integer[i];
  }
  if (dot >= 0) text += locale.decimalPoint() + digits.mid(dot + 1).toString();
  return text;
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
  if (!std::isfinite(value)) return QString();
  // Axis values are whole amounts on screen; beyond the decimal range there is nothing to show.
  const double rounded = std::round(value);
  if (std::fabs(rounded) > 7.9e27) return QString();
  const std::optional<Decimal> amount = Decimal::TryParse(QString::number(rounded, 'f', 0));
  return amount ? FormatMoneyNoDecimals(*amount) : QString();
}

QString ReportAmountText::MissingPrices(const QString& unpriced_commodities) {
  if (unpriced_commodities.isEmpty()) return QString();
  return QStringLiteral("Missing price for: ") + unpriced_commodities +
         QStringLiteral(". Fetch prices or add them manually.");
}

QString ReportAmountText::FetchOutcome(const PriceFetchResult& fetched) {
  if (!fetched.StillUnpriced.isEmpty()) {
    return QStringLiteral("Added ") + QString::number(fetched.Added) +
           QStringLiteral("; missing price for ") +
           fetched.StillUnpriced.join(QStringLiteral(", ")) + u'.';
  }
  if (fetched.Added != 0) {
    return QStringLiteral("Added ") + QString::number(fetched.Added) +
           QStringLiteral(" price(s).");
  }
  return QStringLiteral("Prices are up to date.");
}

QString ReportAmountText::FetchErrors(const PriceFetchResult& fetched) {
  QStringList messages;
  for (const Error& error : fetched.Errors) messages.append(error.Message);
  return messages.join(QStringLiteral("; "));
}

}  // namespace quintavel
