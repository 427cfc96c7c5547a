#include "Application/Services/BankFileRecords.h"

#include <QHash>

#include "Domain/ValueObjects/HeaderText.h"

namespace quintavel {

namespace {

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

// A bank file has no ids of its own, and the same rows come again in the next download, often
// under another name: a row is told by what it says, and alike rows of one file by their count.
class RowIds {
 public:
  explicit RowIds(QString kind) : kind_(std::move(kind)) {}
  QString Next(const BankRecord& row) {
    const Decimal amount = row.Outflow ? -*row.Outflow : row.Inflow.value_or(Decimal::Zero);
    const QString what = row.Date.toString(Qt::ISODate) + u'|' +
                         amount.ToFixed(2, MidpointRounding::AwayFromZero) + u'|' + row.Payee +
                         u'|' + row.Memo;
    const int occurrence = ++seen_[what];
    return occurrence == 1 ? kind_ : kind_ + u'#' + QString::number(occurrence);
  }

 private:
  QString kind_;
  QHash<QString, int> seen_;
};

}  // namespace

std::vector<BankRecord> BankFileRecords::FromCsvRows(const std::vector<CsvParsedRow>& rows,
                                                     const QString&) {
  RowIds ids(QStringLiteral("csv"));
  std::vector<BankRecord> records;
  records.reserve(rows.size());
  for (const CsvParsedRow& row : rows) {
    if (!row.IsValid()) continue;
    BankRecord record{.Date = row.Date,
                      .Payee = Payee(row.Payee),
                      .Memo = Memo(row.Memo),
                      .RunningBalance = row.Balance,
                      .Category = row.Category.value_or(QString()),
                      .Order = row.RowNumber};
    SetAmount(record, row.Amount);
    record.BankId = ids.Next(record);
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<BankRecord> BankFileRecords::FromOfxRows(const std::vector<OfxParsedTransaction>& rows,
                                                     const QString&) {
  RowIds ids(QStringLiteral("ofx"));
  std::vector<BankRecord> records;
  records.reserve(rows.size());
  for (const OfxParsedTransaction& row : rows) {
    if (!row.IsValid()) continue;
    BankRecord record{
        .Date = row.Date, .Payee = Payee(row.Name), .Memo = Memo(row.Memo), .Order = row.RowNumber};
    SetAmount(record, row.Amount);
    record.BankId = row.TransactionId ? *row.TransactionId : ids.Next(record);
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
