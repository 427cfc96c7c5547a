#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "Application/Contracts/ICsvImporter.h"
#include "Common/Decimal.h"

namespace quintavel {

// The line-level rules of the CSV importer, free of any file access so that each can be tested
// (and fuzzed) on its own. Stateless; callable from any thread.
class CsvRowParser {
 public:
  // Splits one line at `delimiter` outside double quotes. Quotes are dropped, a doubled quote
  // inside quotes is one quote, a quote may open anywhere in a field and an unclosed one runs to
  // the end of the line. n delimiters give n + 1 fields; fields are not trimmed.
  static QStringList ParseCsvLine(QStringView line, QChar delimiter);

  // The date of a trimmed cell: `date_format` first (when given), then "yyyy-MM-dd",
  // "MM/dd/yyyy", "M/d/yyyy", "dd/MM/yyyy", "d/M/yyyy", "yyyy/MM/dd", then the free forms.
  static std::optional<QDate> TryParseDate(QStringView text,
                                           const std::optional<QString>& date_format);

  // The signed amount of one cell. Empty or blank is 0. "$", "€", "£" and spaces are ignored,
  // "(45.10)" is negative, the sign may trail ("12.50-"), and both "1,234.56" and "1.234,56"
  // are 1234.56 (a lone comma before other than three digits is a decimal comma). Nothing for
  // unreadable text.
  static std::optional<Decimal> TryParseAmount(QStringView cell);

  // One data line as a row, or as a row carrying the first problem found.
  static CsvParsedRow ParseRow(QStringView line, int row_number, const CsvColumnMapping& mapping,
                               const CsvParseOptions& options);
};

}  // namespace quintavel
