#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace quintavel {

// The saved column layout of one account's bank files, so the next import of that account needs
// no questions.
struct BankFileImportProfile {
  // Column header of the bank file, spelled as in the file, to the column's role ("Date",
  // "Description", "Amount", "Inflow", "Outflow", "Category" or "Memo"). One entry per header, kept
  // in the order they were added because the configuration file stores them in that order.
  using ColumnMapping = std::vector<std::pair<QString, QString>>;

  QString AccountPath{};
  std::optional<QChar> Delimiter{};
  std::optional<QString> DateFormat{};
  std::optional<bool> InvertAmounts{};
  std::optional<bool> UseSplitAmounts{};
  std::optional<ColumnMapping> ColumnMappings{};

  // Profiles are found by account path without regard to letter case: one profile per account.
  static bool IsSameAccountPath(QStringView left, QStringView right) noexcept;

  bool operator==(const BankFileImportProfile&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
