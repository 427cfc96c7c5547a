#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// A size to its width when above 0; otherwise (or for anything but a size) unset.
class SizeToWidthConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ValueConverter::ValueConverter;
  QVariant Convert(const QVariant& value) const override;
};

}  // namespace quintavel
