#pragma once

#include <QString>

namespace quintavel {

// One named text of the import review's raw-data panel: the imported file, the bank rows as JSON,
// a tool's output. Compared by every text, ordinally.
struct RawDataTab {
  QString Name{};
  QString Content{};
  // The extension a saved copy takes when the name has none (".csv" for a bank file's own text);
  // empty: ".json".
  QString Extension{};

  bool operator==(const RawDataTab&) const = default;
};

}  // namespace quintavel
