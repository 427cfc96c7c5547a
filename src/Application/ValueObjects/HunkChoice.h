#pragma once

#include <QString>

namespace quintavel {

// The user's decision for one hunk.
enum class HunkChoice {
  KeepLocal = 0,
  KeepRemote = 1,
};

enum class ConflictChoice {
  KeepLocal = 0,
  KeepRemote = 1,
};

QString ToText(HunkChoice choice);
QString ToText(ConflictChoice choice);

}  // namespace quintavel
