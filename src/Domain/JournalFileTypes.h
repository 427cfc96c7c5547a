#pragma once

#include <QStringList>

namespace quintavel {

// The file extensions that count as journal files.
class JournalFileTypes final {
 public:
  JournalFileTypes() = delete;

  // "journal", "hledger", "ledger", "prices": what the journal pickers accept.
  static const QStringList& Extensions();
  // The same as "*.journal" and so on, for listing a folder's journal files.
  static const QStringList& Patterns();
};

}  // namespace quintavel
