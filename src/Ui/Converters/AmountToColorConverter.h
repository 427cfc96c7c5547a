#pragma once

#include "Ui/Converters/ValueConverter.h"
#include "Ui/Themes/SolidColorBrush.h"

namespace quintavel {

// A Decimal amount to a brush: above 0 PositiveBrush, below 0 NegativeBrush, exactly 0 (or not a
// Decimal) ZeroBrush. No tolerance: 0.001 is positive. An unset brush gives null.
class AmountToColorConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      quintavel::SolidColorBrush* positiveBrush MEMBER positive_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(
      quintavel::SolidColorBrush* negativeBrush MEMBER negative_brush_ NOTIFY settingsChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* zeroBrush MEMBER zero_brush_ NOTIFY settingsChanged FINAL)

 public:
  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;

  void SetPositiveBrush(SolidColorBrush* brush) { positive_brush_ = brush; }
  void SetNegativeBrush(SolidColorBrush* brush) { negative_brush_ = brush; }
  void SetZeroBrush(SolidColorBrush* brush) { zero_brush_ = brush; }

 signals:
  void settingsChanged();

 private:
  SolidColorBrush* positive_brush_ = nullptr;
  SolidColorBrush* negative_brush_ = nullptr;
  SolidColorBrush* zero_brush_ = nullptr;
};

}  // namespace quintavel
