#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// The converters the views share: `text: Converters.currencyFormat.convert(vm.total)`. The others
// are made by each view with its own brushes (`AmountToColorConverter { ... }`).
class Converters : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(quintavel::ValueConverter* currencyFormat MEMBER currency_format_ CONSTANT FINAL)
  Q_PROPERTY(quintavel::ValueConverter* currencySigned MEMBER currency_signed_ CONSTANT FINAL)
  Q_PROPERTY(quintavel::ValueConverter* indent MEMBER indent_ CONSTANT FINAL)
  Q_PROPERTY(quintavel::ValueConverter* asOfModeDisplay MEMBER as_of_mode_display_ CONSTANT FINAL)

 public:
  explicit Converters(QObject* parent = nullptr);

 private:
  ValueConverter* currency_format_;
  ValueConverter* currency_signed_;
  ValueConverter* indent_;
  ValueConverter* as_of_mode_display_;
};

}  // namespace quintavel
