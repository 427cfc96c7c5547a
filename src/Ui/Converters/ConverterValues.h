#pragma once

#include <QMetaType>
#include <QVariant>
#include <cmath>
#include <optional>
#include <type_traits>

#include "Common/Decimal.h"

namespace quintavel::converter_values {

// The value as a Decimal; nothing for any other type (money is never taken from a double).
inline std::optional<Decimal> AsDecimal(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<Decimal>()) return std::nullopt;
  return value.value<Decimal>();
}

inline std::optional<bool> AsBool(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
  return value.toBool();
}

// The value as a member of the enumeration E (valued 0 to `last`): the enumeration itself, or
// the whole number QML holds an enumeration value as.
template <class E>
std::optional<E> AsEnum(const QVariant& value, E last) {
  static_assert(std::is_enum_v<E>);
  if (value.metaType() == QMetaType::fromType<E>()) return value.value<E>();
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
      const double number = value.toDouble();
      if (number != std::floor(number) || number < 0 || number > static_cast<int>(last)) {
        return std::nullopt;
      }
      return static_cast<E>(static_cast<int>(number));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quintavel::converter_values
