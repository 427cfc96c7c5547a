#include "Ui/Converters/ScrollBarMarginConverter.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

#include "Ui/Converters/ConverterExceptions.h"
#include "Ui/Converters/Thickness.h"

namespace quintavel {

namespace {

std::optional<double> RectWidth(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QRectF>()) return value.toRectF().width();
  if (value.metaType() == QMetaType::fromType<QRect>()) return value.toRect().width();
  return std::nullopt;
}

std::optional<double> SizeWidth(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QSizeF>()) return value.toSizeF().width();
  if (value.metaType() == QMetaType::fromType<QSize>()) return value.toSize().width();
  return std::nullopt;
}

}  // namespace

ScrollBarMarginConverter::ScrollBarMarginConverter(QObject* parent) : QObject(parent) {}

QVariant ScrollBarMarginConverter::Convert(const QVariantList& values) const {
  Thickness margin;
  if (values.size() == 2) {
    const auto area = RectWidth(values[0]);
    const auto content = SizeWidth(values[1]);
    if (area && content && *area - *content > 0) margin.Right = *area - *content;
  }
  return QVariant::fromValue(margin);
}

QVariantList ScrollBarMarginConverter::ConvertBack(const QVariant&) const {
  throw ConvertBackError();
}

}  // namespace quintavel
