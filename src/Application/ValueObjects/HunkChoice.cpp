#include "Application/ValueObjects/HunkChoice.h"

namespace quintavel {

QString ToText(HunkChoice choice) {
  switch (choice) {
    case HunkChoice::KeepLocal:
      return QStringLiteral("KeepLocal");
    case HunkChoice::KeepRemote:
      return QStringLiteral("KeepRemote");
  }
  return QString::number(static_cast<int>(choice));
}

QString ToText(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::KeepLocal:
      return QStringLiteral("KeepLocal");
    case ConflictChoice::KeepRemote:
      return QStringLiteral("KeepRemote");
  }
  return QString::number(static_cast<int>(choice));
}

}  // namespace quintavel
