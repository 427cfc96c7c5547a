/*
 * Numbers and counts the query passes over a record list and carries the list's indexes from one
 * pass to the next. A pass goes through Start, RunOnPool and Finish, and each Start needs one
 * Finish, or IsRunning stays true. RunOnPool is static and works only on what it is given, so the
 * cached indexes change in Finish alone.
 */
#include "Ui/ViewModels/Register/RegisterQueryPasses.h"

#include <utility>

#include "Common/OffThread.h"

namespace quintavel {

RegisterQueryPasses::~RegisterQueryPasses() {
  for (const auto& waiter : waiters_) waiter->TrySetCancelled();
}

RegisterQueryPasses::Pass RegisterQueryPasses::Start(quint64 generation,
                                                     std::shared_ptr<const RecordList> records) {
  Pass pass;
  pass.Generation = generation;
  // The identity of the list decides, not its contents: an index built over another list object is
  // not reused. Both comparisons must come before `records` is moved from.
  pass.SearchIndex = search_index_source_ == records ? search_index_ : nullptr;
  pass.AccountIndex = account_index_source_ == records ? account_index_ : nullptr;
  pass.Records = std::move(records);
  ++running_;
  return pass;
}

QCoro::Task<RegisterQueryResult> RegisterQueryPasses::RunOnPool(Pass pass, RegisterFilter filter,
                                                                QString column, bool ascending,
                                                                QString row_account) {
  auto work = [records = std::move(pass.Records), filter = std::move(filter),
               index = std::move(pass.SearchIndex), accounts = std::move(pass.AccountIndex),
               column = std::move(column), ascending, row_account = std::move(row_account)]() {
    RegisterQueryResult result = RegisterQuery::Run(records, filter, index, accounts);
    if (!column.isEmpty()) RegisterQuery::SortByColumn(result, column, ascending, row_account);
    return result;
  };
  return RunOnPoolAsync(std::move(work));
}

bool RegisterQueryPasses::Finish(const Pass& pass, const RegisterQueryResult& result,
                                 const std::shared_ptr<const RecordList>& current) {
  // Counted down before the generation test, since a superseded pass has ended too.
  --running_;
  if (pass.Generation != generation_) return false;
  if (result.Source == current) {
    // A result without a search index leaves the kept one and its source as they were.
    if (result.SearchIndex) {
      search_index_ = result.SearchIndex;
      search_index_source_ = result.Source;
    }
    account_index_ = result.AccountIndex;
    account_index_source_ = result.Source;
  }
  return true;
}

// Does not look at running_: a call made while nothing runs still waits for the next
// ReleaseWaiters.
QCoro::Task<Unit> RegisterQueryPasses::WhenIdle() {
  TaskCompletionSource<Unit> done;
  waiters_.push_back(std::make_shared<TaskCompletionSource<Unit>>(done));
  return done.Task();
}

void RegisterQueryPasses::ReleaseWaiters() {
  // The member list is emptied first, so a WhenIdle call made by code that a release resumes does
  // not change the list being walked.
  std::vector<std::shared_ptr<TaskCompletionSource<Unit>>> waiters;
  waiters.swap(waiters_);
  for (const auto& waiter : waiters) waiter->TrySetResult(Unit{});
}

}  // namespace quintavel
