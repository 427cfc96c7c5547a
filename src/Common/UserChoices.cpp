#include "Common/UserChoices.h"

namespace quintavel {

QString ToText(StorageChoice choice) {
  return choice == StorageChoice::Allow ? QStringLiteral("Allow") : QStringLiteral("Deny");
}

QString ToText(PermissionRevokedChoice choice) {
  return choice == PermissionRevokedChoice::ReGrant ? QStringLiteral("ReGrant")
                                                    : QStringLiteral("SwitchToPrivate");
}

}  // namespace quintavel
