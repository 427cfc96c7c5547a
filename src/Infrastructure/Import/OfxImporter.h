#pragma once

#include <memory>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IOfxImporter.h"

namespace quintavel {

// Reads OFX and QFX statements through IFileSystem. The file's raw bytes are read, so that a
// character set declared in its header is honoured, and parsed off the caller's thread. Keeps no
// state between calls.
class OfxImporter final : public IOfxImporter {
 public:
  explicit OfxImporter(std::shared_ptr<IFileSystem> files);

  QCoro::Task<Result<OfxPreview>> ParsePreviewAsync(QString path, OfxImportOptions options,
                                                    int row_limit,
                                                    CancellationToken cancel = {}) override;
  QCoro::Task<Result<OfxParseResult>> ParseAllAsync(QString path, OfxImportOptions options,
                                                    CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<IFileSystem> files_;
};

}  // namespace quintavel
