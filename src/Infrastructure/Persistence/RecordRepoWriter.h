/*
 * Forwards record writes to a shared RecordRepo, adding no checks or state of its own, so results
 * and errors reach the caller as the repository gives them.
 */
#pragma once

#include <memory>

#include "Application/Contracts/IRecordWriter.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel {

// The record repository's writes behind the application's IRecordWriter.
class RecordRepoWriter final : public IRecordWriter {
 public:
  // `records` must not be null: it is stored unchecked and both methods dereference it.
  explicit RecordRepoWriter(std::shared_ptr<RecordRepo> records) : records_(std::move(records)) {}

  QCoro::Task<Result<int>> AddManyAsync(std::vector<Record> records,
                                        CancellationToken cancel = {}) override {
    // Returns the repository's task itself rather than awaiting it in a second coroutine.
    return records_->AddManyAsync(std::move(records), std::move(cancel));
  }
  QCoro::Task<Result<Record>> UpdateAsync(Record updated, std::optional<Record> old = std::nullopt,
                                          bool publish = true,
                                          std::optional<QString> commit_message = std::nullopt,
                                          CancellationToken cancel = {}) override {
    return records_->UpdateAsync(std::move(updated), std::move(old), publish,
                                 std::move(commit_message), std::move(cancel));
  }

 private:
  std::shared_ptr<RecordRepo> records_;
};

}  // namespace quintavel
