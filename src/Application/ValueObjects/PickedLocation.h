#pragma once

#include <QString>
#include <optional>

#include "Common/RecordText.h"

namespace quintavel {

// What a file or folder picker answers: the chosen item's local path, the storage provider's
// handle where the platform gives one (never on the desktop), and the item's name.
struct PickedLocation {
  QString Path{};
  std::optional<QString> Handle{};
  QString DisplayName{};

  bool operator==(const PickedLocation&) const = default;
  QString ToString() const {
    return RecordText(
        u"PickedLocation",
        {{u"Path", Path}, {u"Handle", ToText(Handle)}, {u"DisplayName", DisplayName}});
  }
};

}  // namespace quintavel
