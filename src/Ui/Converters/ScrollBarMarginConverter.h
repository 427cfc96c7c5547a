#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace quintavel {

// Two values, an area's rectangle and its content's size, to a Thickness whose right side is the
// room a vertical scroll bar takes: the rectangle's width minus the size's width, 0 when that is
// not positive. Anything but exactly a rectangle and a size gives the zero margin.
class ScrollBarMarginConverter : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit ScrollBarMarginConverter(QObject* parent = nullptr);

  QVariant Convert(const QVariantList& values) const;
  // Throws ConvertBackError.
  QVariantList ConvertBack(const QVariant& value) const;

  Q_INVOKABLE QVariant convert(const QVariantList& values) const { return Convert(values); }
};

}  // namespace quintavel
