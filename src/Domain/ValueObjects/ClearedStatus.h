#pragma once

#include <QString>

namespace quintavel {

// How far a record has been confirmed against the bank. The journal marks Pending with "!" and
// Cleared with "*".
enum class ClearedStatus {
  Uncleared = 0,
  Pending = 1,
  Cleared = 2,
};

// The member's name ("Uncleared", "Pending", "Cleared"), for debugging texts.
QString ToText(ClearedStatus status);

}  // namespace quintavel
