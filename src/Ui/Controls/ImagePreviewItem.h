#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>

namespace quintavel {

// Draws an in-memory picture scaled to fit the item with its aspect kept, centred. Its implicit
// size is the picture's.
class ImagePreviewItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // A variant holding a QImage for QML, whose tools have no image type.
  Q_PROPERTY(QVariant image READ ImageValue WRITE SetImageValue NOTIFY imageChanged FINAL)

 public:
  explicit ImagePreviewItem(QQuickItem* parent = nullptr);

  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);
  QVariant ImageValue() const { return image_; }
  void SetImageValue(const QVariant& image) { SetImage(image.value<QImage>()); }
  void paint(QPainter* painter) override;

 signals:
  void imageChanged();

 private:
  QImage image_;
};

}  // namespace quintavel
