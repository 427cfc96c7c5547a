#include "Application/ValueObjects/BankFileImportProfile.h"

#include "Common/TextForm.h"

namespace quintavel {

bool BankFileImportProfile::IsSameAccountPath(QStringView left, QStringView right) noexcept {
  return left.compare(right, Qt::CaseInsensitive) == 0;
}

QString BankFileImportProfile::ToString() const {
  QString mappings;
  if (ColumnMappings) {
    // Shown like a dictionary in the debugging text: "[Date, Date], [Betrag, Amount]".
    QStringList pairs;
    for (const auto& [header, role] : *ColumnMappings) {
      pairs << u'[' + header + QStringLiteral(", ") + role + u']';
    }
    mappings = pairs.join(QStringLiteral(", "));
  }
  return QStringLiteral("BankFileImportProfile { AccountPath = ") + ToText(AccountPath) +
         QStringLiteral(", Delimiter = ") + ToText(Delimiter) + QStringLiteral(", DateFormat = ") +
         ToText(DateFormat) + QStringLiteral(", InvertAmounts = ") + ToText(InvertAmounts) +
         QStringLiteral(", UseSplitAmounts = ") + ToText(UseSplitAmounts) +
         QStringLiteral(", ColumnMappings = ") + mappings + QStringLiteral(" }");
}

}  // namespace quintavel
