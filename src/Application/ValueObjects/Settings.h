#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "Application/ValueObjects/JournalLocation.h"

namespace quintavel {

// The user's application settings (the journal folder's own settings live in its configuration
// file). Immutable by convention: change one by copying the record and setting the member.
// The members' order is their order in the settings file.
struct Settings {
  // Start-up shows the terms of use until they are accepted.
  bool TermsAccepted = false;
  bool AutoUpdateEnabled = true;
  // A custom path of the companion tool's executable; absent means its default location.
  std::optional<QString> HarrowmintLocation{};
  // The colour theme's name; absent means the default theme.
  std::optional<QString> Theme{};
  // Look-back of the days-of-buffering report in months; 0 means all time.
  qint32 BufferingLookbackMonths = 0;
  bool BufferingExcludeCreditCards = false;
  // The author of the journal's commits; absent means the product name.
  std::optional<QString> UserName{};
  // The journals root on platforms that can move it ("app-private" for the private storage).
  std::optional<QString> StorageRoot{};
  // The remembered journals, most recently opened first.
  std::optional<std::vector<JournalLocation>> RecentJournals{};

  bool operator==(const Settings&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
