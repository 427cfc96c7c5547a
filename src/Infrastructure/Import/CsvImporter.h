#pragma once

#include <QIODevice>
#include <memory>

#include "Application/Contracts/ICsvImporter.h"
#include "Application/Contracts/IFileSystem.h"

namespace quintavel {

// Reads bank CSV files through IFileSystem, as a stream of lines: a file is never held whole, and
// the reading runs off the caller's thread. Keeps no state between calls.
class CsvImporter final : public ICsvImporter {
 public:
  explicit CsvImporter(std::shared_ptr<IFileSystem> files);

  QCoro::Task<Result<CsvHeaders>> ReadHeadersAsync(QString path, CsvParseOptions options,
                                                   CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<CsvParsedRow>>> ParseAllAsync(
      QString path, CsvColumnMapping mapping, CsvParseOptions options,
      CancellationToken cancel = {}) override;

 private:
  // The file opened for reading; a failure keeps the file system's message.
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReaderAsync(QString path,
                                                                  CancellationToken cancel);

  std::shared_ptr<IFileSystem> files_;
};

}  // namespace quintavel
