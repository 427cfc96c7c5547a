#include "Ui/ViewModels/BankConnections/LlmPreset.h"

namespace quintavel {

std::vector<LlmPreset> LlmPreset::Defaults() {
  return {
      LlmPreset{QStringLiteral("Claude Code"), QStringLiteral("claude -p"), std::nullopt},
      LlmPreset{QStringLiteral("Ollama (Llama 3)"), QStringLiteral("ollama run llama3"),
                std::nullopt},
      LlmPreset{QStringLiteral("Custom (stdin)"), QStringLiteral("my-command"),
                QStringLiteral("Prompt will be piped to standard input")},
      LlmPreset{QStringLiteral("Custom (file)"), QStringLiteral("my-command {prompt_file}"),
                QStringLiteral("{prompt_file} will be replaced with e.g. \"/tmp/prompt.md\"")},
  };
}

}  // namespace quintavel
