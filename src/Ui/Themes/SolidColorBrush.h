#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>

namespace quintavel {

// A brush of one colour. The application's resources hold one per semantic key; a theme recolours
// it in place, so everything that holds the brush (a converter's setting, a binding to
// `brush.color`) follows the theme.
class SolidColorBrush : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Brushes come from Theme.brush(key) or a converter")
  Q_PROPERTY(QColor color READ Color NOTIFY colorChanged FINAL)
  Q_PROPERTY(double opacity READ Opacity CONSTANT FINAL)

 public:
  explicit SolidColorBrush(QColor color, double opacity = 1.0, QObject* parent = nullptr);

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  double Opacity() const { return opacity_; }
  // The colour as drawn: its alpha multiplied by the opacity.
  QColor PaintColor() const;

  // The fully transparent brush, shared by everything that answers "no colour".
  static SolidColorBrush* Transparent();

 signals:
  void colorChanged();

 private:
  QColor color_;
  double opacity_;
};

}  // namespace quintavel
