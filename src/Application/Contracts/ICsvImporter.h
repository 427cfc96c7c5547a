#pragma once

#include <qcoro/qcorotask.h>

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Result.h"

namespace quintavel {

// How a bank's CSV file is read.
struct CsvParseOptions {
  // The field separator: ",", ";" or a tab.
  QChar Delimiter = u',';
  // The first line holds column names and is no data row.
  bool HasHeaderRow = true;
  // A date pattern ("yyyy", "MM", "M", "dd", "d"; any other character stands for itself) tried
  // before the built-in ones.
  std::optional<QString> DateFormat = QStringLiteral("yyyy-MM-dd");
  // The text encoding's name; absent, empty or unknown means UTF-8. A byte-order mark wins.
  std::optional<QString> Encoding{};

  bool operator==(const CsvParseOptions&) const = default;
  QString ToString() const;
};

// Which column (counted from 0) holds what.
struct CsvColumnMapping {
  int DateColumn = -1;
  int DescriptionColumn = -1;
  // One signed amount; when present the inflow and outflow columns are not read.
  std::optional<int> AmountColumn{};
  std::optional<int> InflowColumn{};
  std::optional<int> OutflowColumn{};
  std::optional<int> CategoryColumn{};
  std::optional<int> MemoColumn{};
  // The bank's balance after each row; optional, never makes a row unreadable.
  std::optional<int> BalanceColumn{};
  // Travel with the mapping for the wizard; the importer does not read them.
  QString DefaultAccount = QStringLiteral("Assets:Checking");
  QString DefaultCategory = QStringLiteral("Expenses:Uncategorized");
  bool InvertAmounts = false;

  // A date, a description and at least one amount column.
  bool IsValid() const noexcept;

  bool operator==(const CsvColumnMapping&) const = default;
  QString ToString() const;
};

// The first line's fields and the number of data rows, for the column-mapping step.
struct CsvHeaders {
  // Split like any line, not trimmed. Compared by identity.
  std::shared_ptr<const QStringList> Columns;
  // The lines after the first (blank ones too), plus one when the first line is data.
  int RowCount = 0;

  bool operator==(const CsvHeaders&) const = default;
  QString ToString() const;
};

// One data line: a parsed row, or the reason it cannot be read (Error). A row that stopped early
// keeps what was read before the failure and defaults for the rest.
struct CsvParsedRow {
  // 1 for the first data line; a header line is not counted.
  int RowNumber = 0;
  QDate Date = QDate(1, 1, 1);
  QString Payee{};
  // Signed: positive money comes in, negative goes out; after inversion.
  Decimal Amount{};
  std::optional<QString> Category{};
  std::optional<QString> Memo{};
  std::optional<QString> Error{};
  // The balance cell's amount (inverted with the amounts); absent when not mapped or unreadable.
  std::optional<Decimal> Balance{};

  bool IsValid() const noexcept { return !Error.has_value(); }

  bool operator==(const CsvParsedRow&) const = default;
  QString ToString() const;
};

// Reads a bank's CSV export through a column mapping. Keeps no state; calls may overlap. Every
// failure has the code CsvImporter; a line that cannot be read is a row with an Error instead.
class ICsvImporter {
 public:
  // How the error of a row whose date reads as two days starts.
  static constexpr char kAmbiguousDate[] = "Ambiguous date: ";

  // The delimiter a line uses: whichever of ",", ";" and tab occurs most outside double quotes
  // (the earlier one on a tie); nothing when none occurs.
  static std::optional<QChar> DetectDelimiter(QStringView line);

  virtual ~ICsvImporter() = default;

  virtual QCoro::Task<Result<CsvHeaders>> ReadHeadersAsync(QString path, CsvParseOptions options,
                                                           CancellationToken cancel = {}) = 0;
  // Every line after the header, in file order, one row each (blank lines included).
  virtual QCoro::Task<Result<std::vector<CsvParsedRow>>> ParseAllAsync(
      QString path, CsvColumnMapping mapping, CsvParseOptions options,
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
