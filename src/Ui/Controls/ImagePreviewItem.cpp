#include "Ui/Controls/ImagePreviewItem.h"

#include <QPainter>

namespace quintavel {

ImagePreviewItem::ImagePreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ImagePreviewItem::SetImage(const QImage& image) {
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  setImplicitSize(image_.width(), image_.height());
  emit imageChanged();
  update();
}

void ImagePreviewItem::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  const QSizeF fitted =
      QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                      fitted.width(), fitted.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

}  // namespace quintavel
