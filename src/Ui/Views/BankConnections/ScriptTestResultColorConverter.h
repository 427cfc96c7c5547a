#pragma once

#include <QColor>

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// The colour of the add-bank wizard's test result line: green for a boolean true, red for
// anything else (false, null, any other value). One-way.
class ScriptTestResultColorConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT

 public:
  static inline const QColor kPassed = QColor(0x00, 0x80, 0x00);
  static inline const QColor kFailed = QColor(0xFF, 0x00, 0x00);

  using ValueConverter::ValueConverter;

  QVariant Convert(const QVariant& value) const override;
};

}  // namespace quintavel
