#include "Ui/Converters/SizeToWidthConverter.h"

#include <QSize>
#include <QSizeF>

namespace quintavel {

QVariant SizeToWidthConverter::Convert(const QVariant& value) const {
  double width = 0;
  if (value.metaType() == QMetaType::fromType<QSizeF>()) width = value.toSizeF().width();
  if (value.metaType() == QMetaType::fromType<QSize>()) width = value.toSize().width();
  if (width > 0) return width;
  return {};
}

}  // namespace quintavel
