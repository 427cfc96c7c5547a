#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

#include "Domain/ValueObjects/AsciiCase.h"

namespace quintavel {

// Reads back an enumeration member stored by name: the name ignoring letter case, or the member's
// number in decimal digits, with white space around either. A number that names no member gives
// nothing, so callers never hold a value outside the enumeration.
template <class E, std::size_t N>
std::optional<E> ParseStoredEnumName(QStringView text, const std::array<E, N>& members,
                                     QString (*name_of)(E)) {
  const QStringView trimmed = text.trimmed();
  for (E member : members) {
    if (EqualsIgnoringAsciiCase(trimmed, name_of(member))) return member;
  }
  if (trimmed.isEmpty()) return std::nullopt;
  for (QChar c : trimmed) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  bool ok = false;
  const int number = trimmed.toInt(&ok);  // fails for a number too long for an int
  if (!ok) return std::nullopt;
  for (E member : members) {
    if (number == static_cast<int>(member)) return member;
  }
  return std::nullopt;
}

}  // namespace quintavel
