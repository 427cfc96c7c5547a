#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickPaintedItem>

namespace quintavel {

// Draws an in-memory picture scaled to fit the item with its aspect kept, centred. Its implicit
// size is the picture's.
class ImagePreviewItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ Image WRITE SetImage NOTIFY imageChanged FINAL)

 public:
  explicit ImagePreviewItem(QQuickItem* parent = nullptr);

  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);
  void paint(QPainter* painter) override;

 signals:
  void imageChanged();

 private:
  QImage image_;
};

}  // namespace quintavel
