#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// true to a new BlurEffect of Radius; false, or anything but a boolean, to unset (no effect).
class BoolToBlurEffectConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetRadius(double radius) { radius_ = radius; }

 signals:
  void settingsChanged();

 private:
  double radius_ = 0;
};

}  // namespace quintavel
