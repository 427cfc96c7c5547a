#include "Application/ValueObjects/BankFileImportProfileDto.h"

#include "Common/TextForm.h"

namespace quintavel {

BankFileImportProfileDto BankFileImportProfileDto::FromProfile(
    const BankFileImportProfile& profile) {
  return BankFileImportProfileDto{
      .AccountPath =
          profile.AccountPath.isNull() ? std::nullopt : std::optional<QString>(profile.AccountPath),
      .Delimiter = profile.Delimiter,
      .DateFormat = profile.DateFormat,
      .InvertAmounts = profile.InvertAmounts,
      .UseSplitAmounts = profile.UseSplitAmounts,
      .ColumnMappings = profile.ColumnMappings,
  };
}

BankFileImportProfile BankFileImportProfileDto::ToProfile() const {
  return BankFileImportProfile{
      .AccountPath = AccountPath.value_or(QString()),
      .Delimiter = Delimiter,
      .DateFormat = DateFormat,
      .InvertAmounts = InvertAmounts,
      .UseSplitAmounts = UseSplitAmounts,
      .ColumnMappings = ColumnMappings,
  };
}

QString BankFileImportProfileDto::ToString() const {
  // Same text as the profile it carries, under this record's name.
  QString text = ToProfile().ToString();
  return QStringLiteral("BankFileImportProfileDto") + text.mid(text.indexOf(u' '));
}

}  // namespace quintavel
