/*
 * Finds a changed-on-disk refusal among write results and chooses the error the caller passes on.
 */
#include "Infrastructure/Persistence/ChangedOnDisk.h"

#include <optional>

#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// The pointer refers into `results` and is valid only while that vector lives unchanged.
const Error* FirstChangedOnDisk(const std::vector<Result<Unit>>& results) {
  for (const Result<Unit>& result : results) {
    if (JournalBlockWriter::IsChangedOnDisk(result)) return &result.Error();
  }
  return nullptr;
}

QCoro::Task<Error> AnswerChangedOnDiskAsync(std::shared_ptr<JournalRepo> journal, Error refused,
                                            CancellationToken cancel) {
  std::optional<Error> refusal = journal->WriteRefusal(ErrorCode::JournalRepo::WriteRefused);
  if (refusal) co_return std::move(*refusal);
  const Result<Unit> reloaded = co_await journal->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded.Error();
  // Even a successful reload ends in an error, because the requested write did not happen.
  co_return refused;
}

}  // namespace quintavel
