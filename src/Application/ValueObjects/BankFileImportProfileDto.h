#pragma once

#include <QChar>
#include <QString>
#include <optional>

#include "Application/ValueObjects/BankFileImportProfile.h"

namespace quintavel {

// The stored form of a BankFileImportProfile in the journal-folder configuration file, field for
// field. The account path may be missing from a hand-edited file.
struct BankFileImportProfileDto {
  std::optional<QString> AccountPath{};
  std::optional<QChar> Delimiter{};
  std::optional<QString> DateFormat{};
  std::optional<bool> InvertAmounts{};
  std::optional<bool> UseSplitAmounts{};
  std::optional<BankFileImportProfile::ColumnMapping> ColumnMappings{};

  static BankFileImportProfileDto FromProfile(const BankFileImportProfile& profile);
  BankFileImportProfile ToProfile() const;

  bool operator==(const BankFileImportProfileDto&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
