#include "Ui/Themes/SolidColorBrush.h"

#include <QCoreApplication>

namespace quintavel {

SolidColorBrush::SolidColorBrush(QColor color, double opacity, QObject* parent)
    : QObject(parent), color_(color), opacity_(opacity) {}

void SolidColorBrush::SetColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  emit colorChanged();
}

QColor SolidColorBrush::PaintColor() const {
  QColor paint = color_;
  paint.setAlphaF(static_cast<float>(color_.alphaF() * opacity_));
  return paint;
}

SolidColorBrush* SolidColorBrush::Transparent() {
  // Never deleted: QML and converters keep pointers to it for the life of the process.
  static auto* const transparent = new SolidColorBrush(QColor(0, 0, 0, 0));
  return transparent;
}

}  // namespace quintavel
