#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// true to 1.0, false to 0.5 (a dimmed element), anything but a boolean to unset.
class BoolToOpacityConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Use BoolConverters.toOpacity")

 public:
  using ValueConverter::ValueConverter;
  QVariant Convert(const QVariant& value) const override;
};

// The ready boolean converters: `opacity: BoolConverters.toOpacity.convert(vm.isActive) ?? 1`.
class BoolConverters : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(quintavel::ValueConverter* toOpacity READ toOpacity CONSTANT FINAL)

 public:
  explicit BoolConverters(QObject* parent = nullptr);

  static const ValueConverter& ToOpacity();

  ValueConverter* toOpacity() const { return to_opacity_; }

 private:
  ValueConverter* to_opacity_;
};

}  // namespace quintavel
