#pragma once

#include <QString>
#include <QVariant>

#include "Common/Decimal.h"

namespace quintavel {

// Whether the value stands for nothing: unset, or null.
inline bool IsNothing(const QVariant& value) {
  return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>() ||
         (value.metaType().flags().testFlag(QMetaType::PointerToQObject) &&
          value.value<QObject*>() == nullptr);
}

// A value's own text: a Decimal's invariant text, else what QVariant makes of it.
inline QString ValueText(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<Decimal>()) return value.value<Decimal>().ToString();
  return value.toString();
}

}  // namespace quintavel
