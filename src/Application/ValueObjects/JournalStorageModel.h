#pragma once

#include <QString>

#include "Common/RecordText.h"

namespace quintavel {

// How the platform stores journals, as the screens need to know it. The desktop has all three
// false: journals are opened by their entry file, created in a folder the user picks, and there
// is no journals root to move.
struct JournalStorageModel {
  // An existing journal is opened by choosing its folder (otherwise its entry file).
  bool OpensByFolder = false;
  // New journals are created by name below the platform's journals root.
  bool HasJournalsRoot = false;
  // The user may move the journals root (the settings screen then shows its storage section).
  bool RootIsRelocatable = false;

  bool operator==(const JournalStorageModel&) const = default;
  QString ToString() const {
    return RecordText(u"JournalStorageModel", {{u"OpensByFolder", ToText(OpensByFolder)},
                                               {u"HasJournalsRoot", ToText(HasJournalsRoot)},
                                               {u"RootIsRelocatable", ToText(RootIsRelocatable)}});
  }
};

}  // namespace quintavel
