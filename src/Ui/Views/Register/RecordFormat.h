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
  // For a ClearedStatus value.
  Q_INVOKABLE static QString statusTooltip(int status);
};

}  // namespace quintavel
