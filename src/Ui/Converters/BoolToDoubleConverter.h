#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// true to TrueValue; false, or anything but a boolean, to FalseValue (both 1.0 unless set).
class BoolToDoubleConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double trueValue MEMBER true_value_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(double falseValue MEMBER false_value_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetTrueValue(double value) { true_value_ = value; }
  void SetFalseValue(double value) { false_value_ = value; }

 signals:
  void settingsChanged();

 private:
  double true_value_ = 1.0;
  double false_value_ = 1.0;
};

}  // namespace quintavel
