#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "Application/Services/RegisterQuery.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Unit.h"

namespace quintavel {

// The register's filtering passes, run on the thread pool: which pass is the newest (only its
// result is shown), how many run, who waits for them all to end, and the indexes of a record
// list, built by the first pass over it and reused by the later ones.
class RegisterQueryPasses {
 public:
  // What one pass works on.
  struct Pass {
    quint64 Generation = 0;
    std::shared_ptr<const RecordList> Records;
    // The list's indexes where an earlier pass built them; else this pass builds them.
    std::shared_ptr<const FuzzySearchIndex> SearchIndex;
    std::shared_ptr<const RegisterAccountIndex> AccountIndex;
  };

  RegisterQueryPasses() = default;
  // Cancels the waits of WhenIdle still open: with the register gone no pass releases them, and
  // a waiter left suspended would never end.
  ~RegisterQueryPasses();
  RegisterQueryPasses(const RegisterQueryPasses&) = delete;
  RegisterQueryPasses& operator=(const RegisterQueryPasses&) = delete;

  // The number of a new pass, which supersedes every pass numbered before it.
  quint64 Supersede() { return ++generation_; }
  // Starts pass `generation` over `records`.
  Pass Start(quint64 generation, std::shared_ptr<const RecordList> records);
  // The pass's query on the thread pool, then ordered by `column` when one is chosen.
  static QCoro::Task<RegisterQueryResult> RunOnPool(Pass pass, RegisterFilter filter,
                                                    QString column, bool ascending,
                                                    QString row_account);
  // Ends a pass. True when it is the newest, so its result is to be shown; the indexes it used
  // are then kept when its list is `current`, the one the register holds now.
  bool Finish(const Pass& pass, const RegisterQueryResult& result,
              const std::shared_ptr<const RecordList>& current);

  bool IsRunning() const { return running_ > 0; }
  // Ends once ReleaseWaiters runs.
  QCoro::Task<Unit> WhenIdle();
  // Ends every wait of WhenIdle; called when the last running pass is done.
  void ReleaseWaiters();

 private:
  quint64 generation_ = 0;
  int running_ = 0;
  std::vector<std::shared_ptr<TaskCompletionSource<Unit>>> waiters_;
  std::shared_ptr<const FuzzySearchIndex> search_index_;
  std::shared_ptr<const RecordList> search_index_source_;
  std::shared_ptr<const RegisterAccountIndex> account_index_;
  std::shared_ptr<const RecordList> account_index_source_;
};

}  // namespace quintavel
