#include "Ui/ViewModels/Register/RegisterTextEntry.h"

#include <QLocale>
#include <QRegularExpression>

#include "Common/TwoDigitYear.h"
#include "Ui/ViewModels/SplitLineViewModel.h"

namespace quintavel {

QString RegisterTextEntry::AmountText(const Decimal& amount) {
  if (amount.IsZero()) return {};
  QString text = amount.ToString();
  const QLocale locale;
  text.replace(u'.', locale.decimalPoint());
  if (text.startsWith(u'-')) text.replace(0, 1, locale.negativeSign());
  return text;
}

std::optional<Decimal> RegisterTextEntry::ParseAmount(const QString& text) {
  if (text.trimmed().isEmpty()) return Decimal::Zero;
  QString invariant = text.trimmed();
  const QLocale locale;
  if (locale.decimalPoint() != QStringLiteral(".")) {
    invariant.remove(locale.groupSeparator());
    invariant.replace(locale.decimalPoint(), QStringLiteral("."));
  }
  return SplitLineViewModel::ParseAmountText(invariant);
}

namespace {

// A format's two-digit year ("yy" alone, not inside "yyyy").
const QRegularExpression& TwoDigitYearField() {
  static const QRegularExpression field(QStringLiteral("(?<!y)yy(?!y)"));
  return field;
}

// The user's short form as people also type it: a full year in place of two digits, and a day
// or month without its leading zero ("5.3.2024" for "dd.MM.yy").
QString WideShortFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
  static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
  format.replace(TwoDigitYearField(), QStringLiteral("yyyy"));
  format.replace(day, QStringLiteral("d"));
  format.replace(month, QStringLiteral("M"));
  return format;
}

}  // namespace

std::optional<QDate> RegisterTextEntry::ParseDate(const QString& text) {
  const QString trimmed = text.trimmed();
  QDate date = QDate::fromString(trimmed, Qt::ISODate);
  const QLocale locale;
  if (!date.isValid()) {
    date = locale.toDate(trimmed, QLocale::ShortFormat);
    // Qt puts a two-digit year in the 1900s: "3/5/24" is a day of 2024, not of 1924.
    if (date.isValid() && locale.dateFormat(QLocale::ShortFormat).contains(TwoDigitYearField())) {
      date = QDate(FullYearOfTwoDigits(date.year() % 100), date.month(), date.day());
    }
  }
  if (!date.isValid()) date = locale.toDate(trimmed, WideShortFormat(locale));
  if (!date.isValid()) date = locale.toDate(trimmed, QLocale::LongFormat);
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace quintavel
