#include "Domain/ValueObjects/ClearedStatus.h"

namespace quintavel {

QString ToText(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Uncleared:
      return QStringLiteral("Uncleared");
    case ClearedStatus::Pending:
      return QStringLiteral("Pending");
    case ClearedStatus::Cleared:
      return QStringLiteral("Cleared");
  }
  return QString::number(static_cast<int>(status));
}

}  // namespace quintavel
