#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel::ynab {

// One record of a CSV text: its cells as written (not trimmed) and the line it starts on.
struct CsvRow {
  int Line = 0;
  QStringList Cells;
};

// Text of an archive entry: UTF-8 unless a byte-order mark names another encoding; the mark is
// not part of the text.
QString DecodeText(const QByteArray& bytes);

// The records of a CSV text as RFC 4180 reads them: a comma ends a cell outside double quotes, a
// double quote opens a quoted stretch anywhere in a cell, two double quotes inside one are a
// quote, and a quoted stretch runs on over line breaks (CRLF, LF or CR), which it keeps as "\n".
// Records holding only white space are left out. The first record is the header; an empty text,
// or one whose first line is empty, gives no records.
std::vector<CsvRow> ReadCsv(QStringView text);

// How the amounts of one export are written: which of "." and "," is the decimal mark. The other
// one, blanks and "'" group digits; the currency symbol may stand before or after the number;
// a negative amount has a "-" or parentheses.
class AmountFormat {
 public:
  // One amount cell of the export and where it is, for messages.
  struct Cell {
    QStringView Text;
    QString Where;
  };

  // The format that every non-blank cell agrees with. A cell decides when it has both marks (the
  // later one is the decimal mark), one mark more than once (it groups), or one mark not followed
  // by exactly three digits (it is the decimal mark). When no cell decides, "." is the decimal
  // mark. Throws TextFormatError naming two cells that disagree.
  static AmountFormat Detect(const std::vector<Cell>& cells);

  explicit AmountFormat(QChar decimal_mark) : decimal_mark_(decimal_mark) {}
  QChar DecimalMark() const { return decimal_mark_; }

  // A blank cell is 0; nothing for a cell that is not an amount in this format.
  std::optional<Decimal> Parse(QStringView cell) const;
  // As Parse, but throws TextFormatError "<where>: the amount "<cell>" cannot be read".
  Decimal ParseOrThrow(const Cell& cell) const;

 private:
  QChar decimal_mark_;
};

// The order of day and month in the export's dates. Year-first dates ("2026-03-31") are read as
// such; a year-last date ("31/03/2026", "03/31/2026", "31.03.2026") is read by the order found.
class DateOrder {
 public:
  struct Cell {
    QStringView Text;
    QString Where;
  };

  // The order that reads every cell the same way. A year-last date whose first number is above
  // 12 shows day first, one whose second number is above 12 month first. Throws TextFormatError
  // when cells show both, or when none shows either and some date reads differently in the two
  // orders (the file is ambiguous).
  static DateOrder Detect(const std::vector<Cell>& cells);

  explicit DateOrder(bool day_first) : day_first_(day_first) {}
  bool DayFirst() const { return day_first_; }

  std::optional<QDate> Parse(QStringView text) const;
  // As Parse, but throws TextFormatError "<where>: the date "<cell>" cannot be read".
  QDate ParseOrThrow(const Cell& cell) const;

 private:
  bool day_first_;
};

}  // namespace quintavel::ynab
