#pragma once

#include <QString>

namespace quintavel {

// One named text of the import review's raw-data panel: the imported file, the bank rows as JSON,
// a tool's output. Compared by both texts, ordinally.
struct RawDataTab {
  QString Name{};
  QString Content{};

  bool operator==(const RawDataTab&) const = default;
};

}  // namespace quintavel
