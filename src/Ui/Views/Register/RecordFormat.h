#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>

namespace quintavel {

// The register's texts for QML: amounts with two decimals and group separators, and the status
// dot's tooltip.
class RecordFormat : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit RecordFormat(QObject* parent = nullptr) : QObject(parent) {}

  // An amount given as invariant text ("-1234.5" -> "-1,234.50"); empty for no amount.
  Q_INVOKABLE static QString amount(const QVariant& invariant_text);
  // An amount with its commodity when that is not the program's currency ("20 WRLD", with the
  // decimals the amount carries); in the program's currency as `amount` does.
  Q_INVOKABLE static QString amountIn(const QVariant& invariant_text, const QString& commodity);
  // For a ClearedStatus value.
  Q_INVOKABLE static QString statusTooltip(int status);
};

}  // namespace quintavel
