#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// The outcome of a companion-tool sync. The rows come back also when the tool failed; lists
// compare by identity.
struct SyncResult {
  bool Success = false;
  std::shared_ptr<const std::vector<BankRecord>> Transactions{};
  std::optional<QString> ErrorMessage{};
  // The tool's output.
  std::optional<QString> Output{};

  bool operator==(const SyncResult&) const = default;
  QString ToString() const;
};

// The outcome of a teach run: the prompt file's text when it succeeded.
struct TeachResult {
  bool Success = false;
  std::optional<QString> PromptContent{};
  std::optional<QString> ErrorMessage{};
  QString StandardOutput{};
  QString StandardError{};

  bool operator==(const TeachResult&) const = default;
  QString ToString() const;
};

// The outcome of a test run of one script.
struct RunScriptResult {
  bool Success = false;
  QString Output{};
  std::optional<QString> ErrorMessage{};

  bool operator==(const RunScriptResult&) const = default;
  QString ToString() const;
};

// A bank script as the screens list it.
struct ScriptInfo {
  QString Id{};
  QString Name{};
  QString Description{};
  QString ScriptPath{};

  bool operator==(const ScriptInfo&) const = default;
  // The name alone.
  QString ToString() const { return Name; }
};

}  // namespace quintavel
