#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace quintavel {

// A record's ClearedStatus to the tool tip of its mark; nothing (null) for anything else.
class ClearedStatusToTooltipConverter : public quintavel::ValueConverter {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ValueConverter::ValueConverter;
  QVariant Convert(const QVariant& value) const override;
};

}  // namespace quintavel
