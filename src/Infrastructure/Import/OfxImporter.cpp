#include "Infrastructure/Import/OfxImporter.h"

#include <algorithm>

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Infrastructure/Import/OfxStatementParser.h"

namespace quintavel {

namespace {

Error ParseFailure(const QString& message) {
  return Error{ErrorCode::OfxImporter, QStringLiteral("Failed to parse OFX: ") + message};
}

}  // namespace

OfxImporter::OfxImporter(std::shared_ptr<IFileSystem> files) : files_(std::move(files)) {}

QCoro::Task<Result<OfxParseResult>> OfxImporter::ParseAllAsync(QString path,
                                                               OfxImportOptions options,
                                                               CancellationToken cancel) {
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return ParseFailure(opened.Error().Message);
  std::shared_ptr<QIODevice> device = std::move(opened).Value();
  std::function<Result<OfxParseResult>()> work = [device, options,
                                                  cancel]() -> Result<OfxParseResult> {
    try {
      const QByteArray bytes = device->readAll();
      if (bytes.isEmpty() && !device->atEnd()) {
        throw InvalidStateError(device->errorString());
      }
      cancel.ThrowIfCancellationRequested();
      Result<OfxParseResult> parsed =
          OfxStatementParser::ParseOfxContent(OfxStatementParser::DecodeOfxBytes(bytes), options);
      cancel.ThrowIfCancellationRequested();
      return parsed;
    } catch (...) {
      return ParseFailure(ExceptionMessage(std::current_exception()));
    }
  };
  Result<OfxParseResult> result = co_await RunOnPoolAsync(std::move(work));
  co_return result;
}

QCoro::Task<Result<OfxPreview>> OfxImporter::ParsePreviewAsync(QString path,
                                                               OfxImportOptions options,
                                                               int row_limit,
                                                               CancellationToken cancel) {
  Result<OfxParseResult> parsed = co_await ParseAllAsync(path, options, cancel);
  if (!parsed.IsOk()) co_return parsed.Error();
  const OfxParseResult& all = parsed.Value();
  const std::size_t shown =
      std::min(all.Transactions->size(), static_cast<std::size_t>(std::max(row_limit, 0)));
  co_return OfxPreview{
      .Transactions = std::make_shared<const std::vector<OfxParsedTransaction>>(
          all.Transactions->begin(), all.Transactions->begin() + static_cast<qsizetype>(shown)),
      .TotalCount = static_cast<int>(all.Transactions->size()),
      .Errors = all.Errors,
      .AccountInfo = all.AccountInfo};
}

}  // namespace quintavel
