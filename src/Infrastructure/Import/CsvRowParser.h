#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "Application/Contracts/ICsvImporter.h"
#include "Common/Decimal.h"
#include "Infrastructure/Import/BankFileText.h"

namespace quintavel {

// The line-level rules of the CSV importer, free of any file access so that each can be tested
// (and fuzzed) on its own. Stateless; callable from any thread.
class CsvRowParser {
 public:
  // How the error of a row whose date reads as two days starts.
  static constexpr const char* kAmbiguousDate = ICsvImporter::kAmbiguousDate;

  // Splits one line at `delimiter` outside double quotes. Quotes are dropped, a doubled quote
  // inside quotes is one quote, a quote may open anywhere in a field and an unclosed one runs to
  // the end of the line. n delimiters give n + 1 fields; fields are not trimmed.
  static QStringList ParseCsvLine(QStringView line, QChar delimiter);

  // The delimiter a line uses: whichever of ",", ";" and tab occurs most outside double quotes
  // (the earlier one on a tie); nothing when none occurs.
  static std::optional<QChar> DetectDelimiter(QStringView line) {
    return ICsvImporter::DetectDelimiter(line);
  }

  // The date of a trimmed cell: `date_format` first (when given), then "yyyy-MM-dd",
  // "yyyy/MM/dd", then the free forms, with day and month as numbers in `order`. An unknown
  // order reads only a date whose numbers settle it: the importer never guesses.
  static std::optional<QDate> TryParseDate(
      QStringView text, const std::optional<QString>& date_format,
      bank_text::DayMonthOrder order = bank_text::DayMonthOrder::Unknown);

  // The day-and-month order of the date column of `lines` (data lines), from the cells the
  // stated format does not read.
  static bank_text::DayMonthOrder InferDateOrder(const std::vector<QString>& lines,
                                                 const CsvColumnMapping& mapping,
                                                 const CsvParseOptions& options);

  // The signed amount of one cell. Empty or blank is 0. "$", "€", "£" and spaces are ignored,
  // "(45.10)" is negative, the sign may trail ("12.50-"), and both "1,234.56" and "1.234,56"
  // are 1234.56 (a lone comma before other than three digits is a decimal comma). Nothing for
  // unreadable text.
  static std::optional<Decimal> TryParseAmount(QStringView cell);

  // One data line as a row, or as a row carrying the first problem found. A date that reads as
  // two days in an unknown order is the error "Ambiguous date: " and the cell.
  static CsvParsedRow ParseRow(QStringView line, int row_number, const CsvColumnMapping& mapping,
                               const CsvParseOptions& options,
                               bank_text::DayMonthOrder order = bank_text::DayMonthOrder::Unknown);
};

}  // namespace quintavel
