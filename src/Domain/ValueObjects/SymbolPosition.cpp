#include "Domain/ValueObjects/SymbolPosition.h"

namespace quintavel {

QString ToText(SymbolPosition position) {
  switch (position) {
    case SymbolPosition::Before:
      return QStringLiteral("Before");
    case SymbolPosition::After:
      return QStringLiteral("After");
    case SymbolPosition::None:
      return QStringLiteral("None");
  }
  // A value outside the enumeration prints as its number.
  return QString::number(static_cast<int>(position));
}

}  // namespace quintavel
