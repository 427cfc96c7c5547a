#pragma once

#include <QString>
#include <vector>

#include "Application/Contracts/ICsvImporter.h"
#include "Application/Contracts/IOfxImporter.h"
#include "Domain/Entities/BankRecord.h"

namespace quintavel {

// The bank rows a bank file gives the import review: the readable rows of a CSV or OFX file, in
// file order, each with its row number as Order. A negative amount is an Outflow (its absolute
// value), any other an Inflow.
class BankFileRecords {
 public:
  // Every row's BankId is "csv:" and the file's name without folder and last extension.
  static std::vector<BankRecord> FromCsvRows(const std::vector<CsvParsedRow>& rows,
                                             const QString& file_path);
  // A row's BankId is its FITID, else "ofx:" and the file's name as above.
  static std::vector<BankRecord> FromOfxRows(const std::vector<OfxParsedTransaction>& rows,
                                             const QString& file_path);
  // Gives the last row in time the bank's balance after it (an OFX statement's ledger balance).
  static void SetClosingBalance(std::vector<BankRecord>& records, const Decimal& balance);
};

}  // namespace quintavel
