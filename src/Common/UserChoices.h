#pragma once

#include <QString>

namespace quintavel {

// The answer of the storage-choice dialog.
enum class StorageChoice { Allow = 0, Deny = 1 };

// The answer of the dialog shown when access to the journal's folder was withdrawn.
enum class PermissionRevokedChoice { ReGrant = 0, SwitchToPrivate = 1 };

QString ToText(StorageChoice choice);
QString ToText(PermissionRevokedChoice choice);

}  // namespace quintavel
