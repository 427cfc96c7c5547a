#pragma once

#include "Ui/Converters/ValueConverter.h"
#include "Ui/Themes/SolidColorBrush.h"

namespace quintavel {

// true to TrueBrush; false, or anything but a boolean, to FalseBrush.
class BoolToColorConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::SolidColorBrush* trueBrush MEMBER true_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* falseBrush MEMBER false_brush_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetTrueBrush(SolidColorBrush* brush) { true_brush_ = brush; }
  void SetFalseBrush(SolidColorBrush* brush) { false_brush_ = brush; }

 signals:
  void settingsChanged();

 private:
  SolidColorBrush* true_brush_ = nullptr;
  SolidColorBrush* false_brush_ = nullptr;
};

}  // namespace quintavel
