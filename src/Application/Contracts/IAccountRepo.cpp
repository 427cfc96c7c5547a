#include "Application/Contracts/IAccountRepo.h"

namespace quintavel {

std::optional<QString> IAccountRepo::UnwritableAccountName(const QString& name) {
  const bool unwritable = name.contains(QStringLiteral("  ")) || name.contains(u'\t') ||
                          name.contains(u';') || name.contains(u'\n') || name.contains(u'\r');
  if (!unwritable) return std::nullopt;
  return QStringLiteral("Account name \"") + name +
         QStringLiteral(
             "\" cannot contain two spaces in a row, a tab, a semicolon or a line "
             "break");
}

}  // namespace quintavel
