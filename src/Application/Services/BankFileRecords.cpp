/*
 * Turns the parsed rows of a CSV or OFX file into bank records and prepares what is shown beside
 * them: the rows that could not be read and the raw text. Both converters walk the rows in file
 * order, skip invalid ones, set the amount and only then ask a counter local to the call for an
 * id, because the id is built from the finished record. ReadCsv runs the CSV conversion and then
 * goes over the same rows again, matching them by row number to the lines found by a separate scan
 * of the text. Nothing is kept between calls.
 */
#include "Application/Services/BankFileRecords.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Domain/ValueObjects/HeaderText.h"

namespace quintavel {

namespace {

// What a CSV row without a readable date holds.
const QDate kNoDate(1, 1, 1);

// Fills one of the two sides and leaves the other unset, which RowIds::Next relies on to recover
// the signed amount: -12.50 becomes Outflow 12.50. Zero counts as an Inflow of 0, so a converted
// row has a side even without money moved.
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
  // Call once per row, in file order and after the amount is set, since each call counts. Two rows
  // of 2024-03-01 with Outflow 12.50 and the same payee and memo share the key
  // "2024-03-01|-12.50|payee|memo"; the first gets "csv", the second "csv#2". The two fixed
  // decimals make 12.5 and 12.50 the same key. Changing the key's make-up changes which rows count
  // as alike, and so the ids.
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
    // Rows with their own id bypass the counter, so they do not raise the number given to alike
    // rows without one.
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
  // Dates 3, 5, 5 run oldest first, so the equal date moves the choice on to index 2; dates 5, 5,
  // 3 run newest first, so index 0 stays. When the first and last dates are equal the file counts
  // as oldest first.
  std::size_t last = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const bool later = records[i].Date > records[last].Date ||
                       (records[i].Date == records[last].Date && !newest_first);
    if (later) last = i;
  }
  // Replaces a running balance the row may already carry.
  records[last].RunningBalance = balance;
}

BankFileRecords::CsvConversion BankFileRecords::ReadCsv(const std::vector<CsvParsedRow>& rows,
                                                        const std::optional<QString>& text,
                                                        const QString& file_path) {
  CsvConversion converted;
  converted.Records = FromCsvRows(rows, file_path);
  const std::vector<CsvRecordLine> lines =
      text ? CsvRecordLines(*text) : std::vector<CsvRecordLine>();
  std::vector<UnreadBankRow::FileRow> file_rows;
  file_rows.reserve(rows.size());
  std::vector<QString> texts;
  for (const CsvParsedRow& row : rows) {
    const std::size_t record = static_cast<std::size_t>(row.RowNumber);
    const bool known = record < lines.size();
    // Skipped before either list grows, so file_rows and texts stay parallel and one index serves
    // both below.
    if (known && lines[record].Text.trimmed().isEmpty()) continue;  // a blank line
    UnreadBankRow::FileRow file_row{.Line = known ? lines[record].Line : row.RowNumber + 1,
                                    .Error = row.Error};
    // The placeholder date is left out, so that a row without a readable date does not pass as one
    // from year 1.
    if (row.Date != kNoDate && row.Date.isValid()) file_row.Date = row.Date;
    file_rows.push_back(std::move(file_row));
    texts.push_back(known ? lines[record].Text : QString());
  }
  converted.Unread = UnreadBankRow::FromFileRows(file_rows);
  // Unread is taken to hold one entry for each file row with an Error, in the same order. `next`
  // therefore advances only on those rows, while `i` finds the matching text.
  std::size_t next = 0;
  for (std::size_t i = 0; i < file_rows.size(); ++i) {
    if (!file_rows[i].Error) continue;
    const UnreadBankRow& unread = converted.Unread[next++];
    QString line = QStringLiteral("Line ") + QString::number(unread.Line) + QStringLiteral(": ") +
                   unread.Reason;
    if (!texts[i].isEmpty()) line += QStringLiteral("\n    ") + texts[i];
    converted.UnreadLines.append(line);
  }
  return converted;
}

QString BankFileRecords::IndentOfxText(const QString& text) {
  // Only the XML form: an SGML file (leaf elements left open) does not parse and stays as read.
  const qsizetype start = text.indexOf(u'<');
  if (start < 0) return text;
  QXmlStreamReader reader(text);
  QString out;
  QXmlStreamWriter writer(&out);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.hasError()) break;
    switch (reader.tokenType()) {
      // Dropping the document start keeps the declaration out of the result.
      case QXmlStreamReader::StartDocument:
      case QXmlStreamReader::EndDocument:
      case QXmlStreamReader::DTD:
        break;
      case QXmlStreamReader::Characters:
        // CDATA is tested first so that a section holding only spaces survives. Other
        // whitespace-only text is the file's old layout, and is dropped to let the writer set its
        // own indentation.
        if (reader.isCDATA()) {
          writer.writeCDATA(reader.text().toString());
        } else if (!reader.isWhitespace()) {
          writer.writeCharacters(reader.text().toString());
        }
        break;
      default:
        writer.writeCurrentToken(reader);
        break;
    }
  }
  // An error can come after much has been written; the partial output is then discarded and the
  // whole input returned.
  if (reader.hasError()) return text;
  return out.trimmed() + u'\n';
}

std::vector<BankFileRecords::CsvRecordLine> BankFileRecords::CsvRecordLines(const QString& text) {
  std::vector<CsvRecordLine> records;
  int line = 1;
  qsizetype start = 0;
  int start_line = 1;
  bool quoted = false;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      // A doubled quote inside a field flips the state twice and so leaves it unchanged.
      quoted = !quoted;
    } else if (c == u'\n' || c == u'\r') {
      const bool crlf = c == u'\r' && i + 1 < size && text[i + 1] == u'\n';
      if (!quoted) {
        records.push_back({start_line, text.mid(start, i - start)});
        if (crlf) ++i;
        start = i + 1;
        // `line` is still the number of the line just ended; it is raised below for quoted and
        // unquoted breaks alike. The LF of a CRLF is stepped over in both cases, so the pair
        // counts as one line.
        start_line = line + 1;
      } else if (crlf) {
        ++i;
      }
      ++line;
    }
  }
  // Text after the final break is a last record; a file that ends with a break gets no extra empty
  // one.
  if (start < size) records.push_back({start_line, text.mid(start)});
  // A byte-order mark is no part of the header's text.
  if (!records.empty() && records.front().Text.startsWith(QChar(0xFEFF))) {
    records.front().Text.remove(0, 1);
  }
  return records;
}

}  // namespace quintavel
