#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>

namespace quintavel {

// A converter turns a view model's value into what a view shows: a brush, a text, a number.
// Converting never fails: a value of an unexpected type gives the converter's fixed fallback.
// An invalid QVariant stands for "unset" (QML sees undefined: the view keeps its own default).
//
// QML: `color: amountColor.convert(row.amount).color`,
//      `text: Converters.currencyFormat.convert(vm.total)`.
class ValueConverter : public QObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  explicit ValueConverter(QObject* parent = nullptr);

  virtual QVariant Convert(const QVariant& value) const = 0;
  // Throws ConvertBackError, unless the converter converts back.
  virtual QVariant ConvertBack(const QVariant& value) const;

  Q_INVOKABLE QVariant convert(const QVariant& value) const { return Convert(value); }
  // A converter that cannot convert back raises a JavaScript error.
  Q_INVOKABLE QVariant convertBack(const QVariant& value) const;
};

}  // namespace quintavel
