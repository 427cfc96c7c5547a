#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace quintavel {

// A margin: the space left, above, right and below an element.
struct Thickness {
  Q_GADGET
  QML_VALUE_TYPE(thickness)
  Q_PROPERTY(double left MEMBER Left FINAL)
  Q_PROPERTY(double top MEMBER Top FINAL)
  Q_PROPERTY(double right MEMBER Right FINAL)
  Q_PROPERTY(double bottom MEMBER Bottom FINAL)

 public:
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  friend bool operator==(const Thickness&, const Thickness&) = default;
};

}  // namespace quintavel
