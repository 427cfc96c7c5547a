#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Application/ValueObjects/AccountMap.h"
#include "Application/ValueObjects/BankFileImportProfileDto.h"
#include "Application/ValueObjects/RuleDto.h"
#include "Application/ValueObjects/SyncConfig.h"

namespace quintavel {

// Everything the journal-folder configuration file "quintavel.json" holds: the settings that
// belong to the journal rather than to the machine. Every member may be absent; an absent member
// is left out of the file. Changes are made on a copy with some members replaced.
struct QuintavelConfig {
  std::optional<std::vector<RuleDto>> Rules{};
  std::optional<std::vector<SyncConfig>> Remotes{};
  std::optional<QString> CurrencySymbol{};
  std::optional<QString> CurrencyPosition{};
  std::optional<bool> ApplyRulesOnImport{};
  std::optional<std::vector<BankFileImportProfileDto>> BankFileImportProfiles{};
  std::optional<std::vector<AccountMap>> AccountMaps{};
  std::optional<QString> AutoFetchInterval{};
  std::optional<QString> LastPriceFetch{};
  std::optional<QString> CostBasisMethod{};

  bool operator==(const QuintavelConfig&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
