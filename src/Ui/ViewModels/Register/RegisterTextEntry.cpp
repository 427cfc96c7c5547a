#include "Ui/ViewModels/Register/RegisterTextEntry.h"

#include <QLocale>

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

std::optional<QDate> RegisterTextEntry::ParseDate(const QString& text) {
  const QString trimmed = text.trimmed();
  QDate date = QDate::fromString(trimmed, Qt::ISODate);
  const QLocale locale;
  if (!date.isValid()) date = locale.toDate(trimmed, QLocale::ShortFormat);
  if (!date.isValid()) date = locale.toDate(trimmed, QLocale::LongFormat);
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace quintavel
