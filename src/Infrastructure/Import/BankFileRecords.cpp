#include "Infrastructure/Import/BankFileRecords.h"

#include <QFileInfo>

namespace quintavel {

namespace {

QString FileStem(const QString& file_path) { return QFileInfo(file_path).completeBaseName(); }

void SetAmount(BankRecord& record, Decimal amount) {
  if (amount.Sign() < 0) {
    record.Outflow = amount.Abs();
  } else {
    record.Inflow = amount;
  }
}

// A payee and memo end up on a transaction's header line, where hledger and ledger read a ";"
// as the start of a comment and a "|" in the payee as the end of the payee: a bank's "Bakery;
// Smith" would come back from the journal as the payee "Bakery". The same characters stand in
// for them as in the other imports.
QString HeaderText(const QString& text, bool is_payee) {
  if (!text.contains(u';') && !(is_payee && text.contains(u'|'))) return text;
  QString written = text;
  written.replace(u';', u',');
  if (is_payee) written.replace(u'|', u'/');
  return written;
}

QString Payee(const QString& text) { return HeaderText(text, true); }
QString Memo(const std::optional<QString>& text) {
  return HeaderText(text.value_or(QString()), false);
}

}  // namespace

std::vector<BankRecord> BankFileRecords::FromCsvRows(const std::vector<CsvParsedRow>& rows,
                                                     const QString& file_path) {
  const QString bank_id = QStringLiteral("csv:") + FileStem(file_path);
  std::vector<BankRecord> records;
  records.reserve(rows.size());
  for (const CsvParsedRow& row : rows) {
    if (!row.IsValid()) continue;
    BankRecord record{.BankId = bank_id,
                      .Date = row.Date,
                      .Payee = Payee(row.Payee),
                      .Memo = Memo(row.Memo),
                      .Category = row.Category.value_or(QString()),
                      .Order = row.RowNumber};
    SetAmount(record, row.Amount);
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<BankRecord> BankFileRecords::FromOfxRows(const std::vector<OfxParsedTransaction>& rows,
                                                     const QString& file_path) {
  const QString file_id = QStringLiteral("ofx:") + FileStem(file_path);
  std::vector<BankRecord> records;
  records.reserve(rows.size());
  for (const OfxParsedTransaction& row : rows) {
    if (!row.IsValid()) continue;
    BankRecord record{.BankId = row.TransactionId.value_or(file_id),
                      .Date = row.Date,
                      .Payee = Payee(row.Name),
                      .Memo = Memo(row.Memo),
                      .Order = row.RowNumber};
    SetAmount(record, row.Amount);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace quintavel
