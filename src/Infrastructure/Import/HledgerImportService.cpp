#include "Infrastructure/Import/HledgerImportService.h"

#include <exception>
#include <utility>
#include <variant>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {

HledgerImportService::HledgerImportService(std::shared_ptr<IFileSystem> files, JournalParser parser)
    : files_(std::move(files)), parser_(std::move(parser)) {}

QCoro::Task<Result<std::vector<Record>>> HledgerImportService::ParseJournalAsync(
    QString path, CancellationToken cancel) {
  // A fresh walker per call: a walker remembers the files it has visited.
  JournalFileWalker walker(files_, parser_, kMaxIncludeDepth);
  auto records = std::make_shared<std::vector<Record>>();
  JournalFileWalker::Visitor visitor = [records](const ParseResult& result) -> Result<Unit> {
    if (const auto* parsed = std::get_if<RecordParseResult>(&result)) {
      // hledger fills in the one amount a transaction leaves out; without it the imported row of
      // that account would read as zero.
      Record record = parsed->Record.WithInferredAmounts();
      // The amount texts are written for that journal's own commodity directives: the records
      // go into ours with amounts written afresh.
      std::vector<Posting> postings = record.Postings.ToVector();
      for (Posting& posting : postings) posting.Written.reset();
      records->push_back(record.WithPostings(std::move(postings)));
    }
    return Unit{};
  };
  Result<Unit> walked;
  try {
    walked = co_await walker.WalkAsync(std::move(path), std::move(visitor), cancel);
  } catch (const OperationCancelled& cancelled) {
    walked = Error::FromException(cancelled, ErrorCode::Cancelled);
  } catch (...) {
    walked = Error::FromException(std::current_exception());
  }
  if (!walked.IsOk()) co_return std::move(walked).Error();
  co_return std::move(*records);
}

}  // namespace quintavel
