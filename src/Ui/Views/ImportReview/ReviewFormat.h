#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

namespace quintavel {

// The import review page's texts for QML: amounts with two decimals and the current locale's
// group separators, dates, and a status by its name.
class ReviewFormat : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The first installed of Consolas, Menlo and the generic monospace family.
  Q_PROPERTY(QString monospaceFamily READ MonospaceFamily CONSTANT FINAL)

 public:
  explicit ReviewFormat(QObject* parent = nullptr) : QObject(parent) {}

  // A Decimal as "-1,234.50"; empty for anything else (no amount).
  Q_INVOKABLE static QString number(const QVariant& amount);
  // A Decimal as "+$1,234.50", "-$1,234.50" or "$0.00".
  Q_INVOKABLE static QString signedDollars(const QVariant& amount);
  // Whether a Decimal shows as a cent or more in two decimals (its magnitude is at least 0.005).
  Q_INVOKABLE static bool showsAsNonZero(const QVariant& amount);
  // "MM-dd" ("03-05").
  Q_INVOKABLE static QString monthDay(const QDate& date);
  // "MMM d" ("Mar 5"), English month names.
  Q_INVOKABLE static QString shortDate(const QDate& date);
  // A ClearedStatus value by its member name ("Uncleared", "Pending", "Cleared").
  Q_INVOKABLE static QString statusName(int status);
  // Whether the item, or an item it lies in, is a text field (its keys belong to it).
  Q_INVOKABLE static bool isTextField(QObject* item);

  static QString MonospaceFamily();

  // How many shares of the star width a column width like "*" or "2*" asks for; 0 otherwise.
  Q_INVOKABLE static double starShares(const QString& width);
};

}  // namespace quintavel
