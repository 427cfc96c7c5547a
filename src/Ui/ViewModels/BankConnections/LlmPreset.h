#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace quintavel {

// A language-model command line the wizard offers: its name in the list, the command and a
// tooltip.
struct LlmPreset {
  QString Name{};
  QString CommandTemplate{};
  std::optional<QString> Tooltip{};

  bool operator==(const LlmPreset&) const = default;

  // The four presets, in the order the list shows them.
  static std::vector<LlmPreset> Defaults();
};

}  // namespace quintavel
