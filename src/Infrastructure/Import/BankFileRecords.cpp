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
                      .RunningBalance = row.Balance,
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

void BankFileRecords::SetClosingBalance(std::vector<BankRecord>& records, const Decimal& balance) {
  if (records.empty()) return;
  // The file's last row in time: its latest day, and on that day the row the file lists last
  // when it runs oldest first, first when it runs newest first.
  const bool newest_first = records.front().Date > records.back().Date;
  std::size_t last = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const bool later = records[i].Date > records[last].Date ||
                       (records[i].Date == records[last].Date && !newest_first);
    if (later) last = i;
  }
  records[last].RunningBalance = balance;
}

}  // namespace quintavel
