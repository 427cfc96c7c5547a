#pragma once

#include "Ui/Converters/ValueConverter.h"
#include "Ui/Themes/SolidColorBrush.h"

namespace quintavel {

// A Decimal amount to a brush: NonZeroBrush when its magnitude is at least 0.005 (it shows as a
// cent or more), else, or for anything but a Decimal, ZeroBrush.
class NonZeroToBrushConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      quintavel::SolidColorBrush* nonZeroBrush MEMBER non_zero_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* zeroBrush MEMBER zero_brush_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetNonZeroBrush(SolidColorBrush* brush) { non_zero_brush_ = brush; }
  void SetZeroBrush(SolidColorBrush* brush) { zero_brush_ = brush; }

 signals:
  void settingsChanged();

 private:
  SolidColorBrush* non_zero_brush_ = nullptr;
  SolidColorBrush* zero_brush_ = nullptr;
};

}  // namespace quintavel
