#include "Infrastructure/Import/CsvImporter.h"

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Infrastructure/Import/CsvLineReader.h"
#include "Infrastructure/Import/CsvRowParser.h"

namespace quintavel {

namespace {

Error CsvError(QString message) { return Error{ErrorCode::CsvImporter, std::move(message)}; }

// How often a long read looks at the cancellation token.
constexpr int kLinesBetweenCancelChecks = 4096;

}  // namespace

CsvImporter::CsvImporter(std::shared_ptr<IFileSystem> files) : files_(std::move(files)) {}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> CsvImporter::OpenReaderAsync(
    QString path, CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return CsvError(opened.Error().Message);
  co_return opened;
}

QCoro::Task<Result<CsvHeaders>> CsvImporter::ReadHeadersAsync(QString path, CsvParseOptions options,
                                                              CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await OpenReaderAsync(path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  std::shared_ptr<QIODevice> device = std::move(opened).Value();
  std::function<Result<CsvHeaders>()> work = [device, options, cancel]() -> Result<CsvHeaders> {
    try {
      CsvLineReader reader(*device, options.Encoding);
      const std::optional<QString> first = reader.ReadRecord(options.Delimiter);
      if (!first || first->isEmpty()) return CsvError(QStringLiteral("CSV file is empty"));
      int rest = 0;
      while (reader.ReadRecord(options.Delimiter)) {
        if (++rest % kLinesBetweenCancelChecks == 0) cancel.ThrowIfCancellationRequested();
      }
      cancel.ThrowIfCancellationRequested();
      return CsvHeaders{.Columns = std::make_shared<const QStringList>(
                            CsvRowParser::ParseCsvLine(*first, options.Delimiter)),
                        .RowCount = rest + (options.HasHeaderRow ? 0 : 1)};
    } catch (...) {
      return CsvError(QStringLiteral("Failed to read CSV: ") +
                      ExceptionMessage(std::current_exception()));
    }
  };
  Result<CsvHeaders> headers = co_await RunOnPoolAsync(std::move(work));
  co_return headers;
}

QCoro::Task<Result<std::vector<CsvParsedRow>>> CsvImporter::ParseAllAsync(
    QString path, CsvColumnMapping mapping, CsvParseOptions options, CancellationToken cancel) {
  if (!mapping.IsValid()) co_return CsvError(QStringLiteral("Invalid column mapping"));
  Result<std::shared_ptr<QIODevice>> opened = co_await OpenReaderAsync(path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  std::shared_ptr<QIODevice> device = std::move(opened).Value();
  std::function<Result<std::vector<CsvParsedRow>>()> work =
      [device, mapping, options, cancel]() -> Result<std::vector<CsvParsedRow>> {
    try {
      CsvLineReader reader(*device, options.Encoding);
      if (options.HasHeaderRow) reader.ReadRecord(options.Delimiter);
      // The lines are kept for a second pass: whether "03/04/2024" is March or April is read
      // from the whole date column, never guessed from one cell.
      std::vector<QString> lines;
      while (std::optional<QString> line = reader.ReadRecord(options.Delimiter)) {
        lines.push_back(std::move(*line));
        if (lines.size() % kLinesBetweenCancelChecks == 0) cancel.ThrowIfCancellationRequested();
      }
      const bank_text::DayMonthOrder order = CsvRowParser::InferDateOrder(lines, mapping, options);
      std::vector<CsvParsedRow> rows;
      rows.reserve(lines.size());
      int row_number = 0;
      for (const QString& line : lines) {
        ++row_number;
        if (row_number % kLinesBetweenCancelChecks == 0) cancel.ThrowIfCancellationRequested();
        rows.push_back(CsvRowParser::ParseRow(line, row_number, mapping, options, order));
      }
      cancel.ThrowIfCancellationRequested();
      return rows;
    } catch (...) {
      return CsvError(QStringLiteral("Failed to parse CSV: ") +
                      ExceptionMessage(std::current_exception()));
    }
  };
  Result<std::vector<CsvParsedRow>> rows = co_await RunOnPoolAsync(std::move(work));
  co_return rows;
}

}  // namespace quintavel
