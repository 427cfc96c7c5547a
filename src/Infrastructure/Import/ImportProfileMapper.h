#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

#include "Application/Contracts/ICsvImporter.h"
#include "Application/ValueObjects/BankFileImportProfile.h"

namespace quintavel {

// The bank-file wizard's settings that a saved profile carries: how the file is read and which
// column (counted from 0; nothing for "(Not mapped)") plays which role.
struct BankFileImportSettings {
  QChar Delimiter = u',';
  QString DateFormat = QStringLiteral("yyyy-MM-dd");
  bool InvertAmounts = false;
  // Separate inflow and outflow columns instead of one signed amount column.
  bool UseSplitAmounts = false;
  std::optional<int> DateColumn{};
  std::optional<int> DescriptionColumn{};
  std::optional<int> AmountColumn{};
  std::optional<int> InflowColumn{};
  std::optional<int> OutflowColumn{};
  std::optional<int> CategoryColumn{};
  std::optional<int> MemoColumn{};

  // What the CSV importer reads with these settings.
  CsvParseOptions ToParseOptions(bool has_header_row = true) const;
  // The mapping for the importer; with split amounts the amount column is left out.
  CsvColumnMapping ToColumnMapping(
      QString default_account = QStringLiteral("Assets:Checking"),
      QString default_category = QStringLiteral("Expenses:Uncategorized")) const;

  bool operator==(const BankFileImportSettings&) const = default;
};

// Turns the wizard's settings into an account's saved profile and back. Columns are remembered
// by their header text, so a later file of the same bank finds them again wherever they stand.
class ImportProfileMapper {
 public:
  // The seven role names a profile stores.
  static constexpr char16_t kDate[] = u"Date";
  static constexpr char16_t kDescription[] = u"Description";
  static constexpr char16_t kAmount[] = u"Amount";
  static constexpr char16_t kInflow[] = u"Inflow";
  static constexpr char16_t kOutflow[] = u"Outflow";
  static constexpr char16_t kCategory[] = u"Category";
  static constexpr char16_t kMemo[] = u"Memo";

  // The profile to save after an import into `account_path` of a file with `headers` (its first
  // line, as split). Every setting is stored; each chosen column is stored under its header, a
  // later role replacing an earlier one on the same column; no chosen column stores no mapping.
  static BankFileImportProfile BuildProfile(QString account_path,
                                            const BankFileImportSettings& settings,
                                            const QStringList& headers);

  // The settings after applying a loaded profile: each setting it holds replaces the current one,
  // and each mapped header found in `headers` (the left-most match, ignoring letter case) selects
  // that column for its role. Headers the file lacks, unknown roles and roles without an entry
  // leave the current choice. Without a profile the settings stay as they are.
  static BankFileImportSettings ApplyProfile(const std::optional<BankFileImportProfile>& profile,
                                             BankFileImportSettings current,
                                             const QStringList& headers);
};

}  // namespace quintavel
