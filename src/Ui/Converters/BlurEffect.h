#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace quintavel {

// A blur of what lies under an element, by its radius in pixels. Qt Quick 6.4 has no effect of
// this kind; BlurredArea.qml draws it.
struct BlurEffect {
  Q_GADGET
  QML_VALUE_TYPE(blurEffect)
  Q_PROPERTY(double radius MEMBER Radius FINAL)

 public:
  double Radius = 0;

  friend bool operator==(const BlurEffect&, const BlurEffect&) = default;
};

}  // namespace quintavel
