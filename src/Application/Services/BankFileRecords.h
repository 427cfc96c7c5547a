#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Application/Contracts/ICsvImporter.h"
#include "Application/Contracts/IOfxImporter.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/ImportReview/UnreadBankRow.h"

namespace quintavel {

// The bank rows a bank file gives the import review: the readable rows of a CSV or OFX file, in
// file order, each with its row number as Order. A negative amount is an Outflow (its absolute
// value), any other an Inflow.
class BankFileRecords {
 public:
  // A row's BankId is "csv", or "csv#n" for the n-th row of the file with the same date, amount,
  // payee and memo: the same rows get the same ids whatever the file is called. (Journals written
  // before keep tags that begin "csv:" and the file's name; those rows are found again by
  // amount.)
  static std::vector<BankRecord> FromCsvRows(const std::vector<CsvParsedRow>& rows,
                                             const QString& file_path);
  // A row's BankId is its FITID, else "ofx" or "ofx#n" as above.
  static std::vector<BankRecord> FromOfxRows(const std::vector<OfxParsedTransaction>& rows,
                                             const QString& file_path);
  // Gives the last row in time the bank's balance after it (an OFX statement's ledger balance).
  static void SetClosingBalance(std::vector<BankRecord>& records, const Decimal& balance);

  // The lines each record of a CSV text starts on (counted from 1, quoted line breaks honoured)
  // and the record's text, in file order: the header first.
  struct CsvRecordLine {
    int Line = 0;
    QString Text;
  };
  static std::vector<CsvRecordLine> CsvRecordLines(const QString& text);

  // A CSV file's rows as bank records, with the rows that could not be read.
  struct CsvConversion {
    std::vector<BankRecord> Records;
    std::vector<UnreadBankRow> Unread;
    // "Line n: reason", then the line's text indented, for each unread row.
    QStringList UnreadLines;
  };
  // `text` is the file's text when it could be read: it gives each row its line and tells a row
  // that failed as only a blank line (left out). Without it a row's line is its number plus one.
  static CsvConversion ReadCsv(const std::vector<CsvParsedRow>& rows,
                               const std::optional<QString>& text, const QString& file_path);

  // The text of the raw-data tab for an OFX file: OFX 2.x (XML) indented by two spaces a level
  // without a declaration; anything that does not parse as XML (the SGML form) as read.
  static QString IndentOfxText(const QString& text);
};

}  // namespace quintavel
