/*
 * Turns amounts, dates, status numbers and column widths into what the import review page shows,
 * through static functions that keep no state apart from two values computed once. Input that a
 * function cannot use gives an empty text, false or 0, not an error. An amount has to hold exactly
 * a Decimal; a double or a text counts as no amount.
 */
#include "Ui/Views/ImportReview/ReviewFormat.h"

#include <QFontDatabase>
#include <QLocale>
#include <QQuickItem>

#include "Common/Decimal.h"
#include "Ui/ViewModels/Plan/PlanAmountText.h"

namespace quintavel {

QString ReviewFormat::number(const QVariant& amount) {
  if (amount.metaType() != QMetaType::fromType<Decimal>()) return {};
  return PlanAmountText::FormatN2(amount.value<Decimal>(), QLocale());
}

QString ReviewFormat::signedDollars(const QVariant& amount) {
  if (amount.metaType() != QMetaType::fromType<Decimal>()) return {};
  const Decimal value = amount.value<Decimal>();
  // The magnitude is formatted without its sign so that the sign can stand before the dollar:
  // -1234.5 becomes "-$" and "1,234.50" in an English locale.
  const QString magnitude = PlanAmountText::FormatN2(value.Abs(), QLocale());
  // The sign follows the rounded text: an amount that shows as 0.00 carries none.
  if (magnitude == PlanAmountText::FormatN2(Decimal::Zero, QLocale())) {
    return QStringLiteral("$") + magnitude;
  }
  return (value.Sign() < 0 ? QStringLiteral("-$") : QStringLiteral("+$")) + magnitude;
}

bool ReviewFormat::showsAsNonZero(const QVariant& amount) {
  static const Decimal kHalfCent = Decimal::Parse(u"0.005");
  // The limit itself counts: 0.005 and -0.005 give true, 0.0049 gives false.
  return amount.metaType() == QMetaType::fromType<Decimal>() &&
         amount.value<Decimal>().Abs() >= kHalfCent;
}

QString ReviewFormat::monthDay(const QDate& date) {
  return date.isValid() ? date.toString(QStringLiteral("MM-dd")) : QString();
}

QString ReviewFormat::shortDate(const QDate& date) {
  return date.isValid() ? QLocale::c().toString(date, QStringLiteral("MMM d")) : QString();
}

QString ReviewFormat::statusName(int status) {
  switch (status) {
    case 0:
      return QStringLiteral("Uncleared");
    case 1:
      return QStringLiteral("Pending");
    case 2:
      return QStringLiteral("Cleared");
    default:
      return {};
  }
}

bool ReviewFormat::isTextField(QObject* item) {
  for (auto* node = qobject_cast<QQuickItem*>(item); node != nullptr; node = node->parentItem()) {
    if (node->inherits("QQuickTextInput") || node->inherits("QQuickTextEdit")) return true;
  }
  return false;
}

QString ReviewFormat::MonospaceFamily() {
  // The fonts are looked up on the first call only, which fits the property being CONSTANT.
  static const QString family = [] {
    for (const char* name : {"Consolas", "Menlo"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(name))) return QString::fromLatin1(name);
    }
    return QStringLiteral("monospace");
  }();
  return family;
}

double ReviewFormat::starShares(const QString& width) {
  const QString text = width.trimmed();
  if (!text.endsWith(QLatin1Char('*'))) return 0;
  // A bare "*" has no number to parse and means one share. "2*" goes on to give 2, while "0*",
  // "-1*" and "x*" give 0.
  if (text.size() == 1) return 1;
  bool ok = false;
  const double shares = text.left(text.size() - 1).toDouble(&ok);
  return ok && shares > 0 ? shares : 0;
}

}  // namespace quintavel
