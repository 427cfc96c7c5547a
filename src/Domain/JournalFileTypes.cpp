#include "Domain/JournalFileTypes.h"

namespace quintavel {

const QStringList& JournalFileTypes::Extensions() {
  static const QStringList extensions{QStringLiteral("journal"), QStringLiteral("hledger"),
                                      QStringLiteral("ledger"), QStringLiteral("prices")};
  return extensions;
}

const QStringList& JournalFileTypes::Patterns() {
  static const QStringList patterns = [] {
    QStringList result;
    for (const QString& extension : Extensions()) result.append(QStringLiteral("*.") + extension);
    return result;
  }();
  return patterns;
}

}  // namespace quintavel
