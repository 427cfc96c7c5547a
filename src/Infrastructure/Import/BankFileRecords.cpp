#include "Infrastructure/Import/BankFileRecords.h"

#include <QFileInfo>

#include "Domain/ValueObjects/HeaderText.h"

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

// Bank texts go onto the header line: the stand-ins keep them whole for hledger and ledger.
QString Payee(const QString& text) { return HeaderPayeeText(text); }
QString Memo(const std::optional<QString>& text) {
  return HeaderMemoText(text.value_or(QString()));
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
