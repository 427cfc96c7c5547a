#include "Infrastructure/Import/ImportProfileMapper.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quintavel {

namespace {

using Column = std::optional<int> BankFileImportSettings::*;

// The roles in the order a profile records them, with the setting each one chooses.
constexpr std::array<std::pair<const char16_t*, Column>, 7> kRoles = {{
    {ImportProfileMapper::kDate, &BankFileImportSettings::DateColumn},
    {ImportProfileMapper::kDescription, &BankFileImportSettings::DescriptionColumn},
    {ImportProfileMapper::kAmount, &BankFileImportSettings::AmountColumn},
    {ImportProfileMapper::kInflow, &BankFileImportSettings::InflowColumn},
    {ImportProfileMapper::kOutflow, &BankFileImportSettings::OutflowColumn},
    {ImportProfileMapper::kCategory, &BankFileImportSettings::CategoryColumn},
    {ImportProfileMapper::kMemo, &BankFileImportSettings::MemoColumn},
}};

}  // namespace

CsvParseOptions BankFileImportSettings::ToParseOptions(bool has_header_row) const {
  return CsvParseOptions{
      .Delimiter = Delimiter, .HasHeaderRow = has_header_row, .DateFormat = DateFormat};
}

CsvColumnMapping BankFileImportSettings::ToColumnMapping(QString default_account,
                                                         QString default_category) const {
  CsvColumnMapping mapping{.DateColumn = DateColumn.value_or(-1),
                           .DescriptionColumn = DescriptionColumn.value_or(-1),
                           .CategoryColumn = CategoryColumn,
                           .MemoColumn = MemoColumn,
                           .DefaultAccount = std::move(default_account),
                           .DefaultCategory = std::move(default_category),
                           .InvertAmounts = InvertAmounts};
  if (UseSplitAmounts) {
    mapping.InflowColumn = InflowColumn;
    mapping.OutflowColumn = OutflowColumn;
  } else {
    mapping.AmountColumn = AmountColumn;
  }
  return mapping;
}

BankFileImportProfile ImportProfileMapper::BuildProfile(QString account_path,
                                                        const BankFileImportSettings& settings,
                                                        const QStringList& headers) {
  BankFileImportProfile::ColumnMapping columns;
  for (const auto& [role, column] : kRoles) {
    const std::optional<int>& chosen = settings.*column;
    if (!chosen || *chosen < 0 || *chosen >= headers.size()) continue;
    const QString& header = headers[*chosen];
    auto existing = std::find_if(columns.begin(), columns.end(),
                                 [&](const auto& entry) { return entry.first == header; });
    if (existing != columns.end()) {
      existing->second = QString::fromUtf16(role);
    } else {
      columns.emplace_back(header, QString::fromUtf16(role));
    }
  }
  return BankFileImportProfile{
      .AccountPath = std::move(account_path),
      .Delimiter = settings.Delimiter,
      .DateFormat = settings.DateFormat,
      .InvertAmounts = settings.InvertAmounts,
      .UseSplitAmounts = settings.UseSplitAmounts,
      .ColumnMappings = columns.empty() ? std::nullopt
                                        : std::optional<BankFileImportProfile::ColumnMapping>(
                                              std::move(columns))};
}

BankFileImportSettings ImportProfileMapper::ApplyProfile(
    const std::optional<BankFileImportProfile>& profile, BankFileImportSettings current,
    const QStringList& headers) {
  if (!profile) return current;
  if (profile->Delimiter) current.Delimiter = *profile->Delimiter;
  if (profile->DateFormat) current.DateFormat = *profile->DateFormat;
  if (profile->InvertAmounts) current.InvertAmounts = *profile->InvertAmounts;
  if (profile->UseSplitAmounts) current.UseSplitAmounts = *profile->UseSplitAmounts;
  if (!profile->ColumnMappings || headers.isEmpty()) return current;
  for (const auto& [header, role] : *profile->ColumnMappings) {
    const auto match = std::find_if(kRoles.begin(), kRoles.end(), [&](const auto& entry) {
      return role == QStringView(entry.first);
    });
    if (match == kRoles.end()) continue;
    for (int i = 0; i < headers.size(); ++i) {
      if (headers[i].compare(header, Qt::CaseInsensitive) == 0) {
        current.*(match->second) = i;
        break;
      }
    }
  }
  return current;
}

}  // namespace quintavel
