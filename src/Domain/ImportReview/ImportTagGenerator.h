#pragma once

#include <QString>

#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// The short text that finds a bank row again on the next import of the same bank data: the row's
// BankId, ":" and six lower-case hexadecimal digits of a SHA-256 over the row's bank id, date,
// amount, payee and memo. Stamped on the journal posting of the bank account.
class ImportTagGenerator {
 public:
  ImportTagGenerator() = delete;

  // Never fails, whatever fields of the row are absent. The key's date and amount are written in
  // one fixed (en-US) form whatever the process locale, so a re-import under another locale still
  // finds the tags written earlier.
  static QString Generate(const BankRecord& row);

  // The text whose digest gives the six digits; exposed for tests and diagnostics.
  static QString Key(const BankRecord& row);
};

}  // namespace quintavel
