#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"
#include "Domain/Entities/AutomationRule.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// Runs automation rules over the whole loaded journal: one bulk write, one reload and one commit
// per rule that changes anything. Keeps no state and holds no lock.
class RuleExecutionService final {
 public:
  // (rule name, index, rule count); the last report is ("Done", count, count).
  using RuleProgress = std::tuple<QString, int, int>;
  // (records written so far, records to write).
  using WriteProgress = std::pair<int, int>;

  RuleExecutionService(std::shared_ptr<JournalRepo> journal,
                       std::shared_ptr<BulkWriteService> bulk_writer);

  // Only records that come from a file can match: the others have nowhere to be written back.
  static int CountMatches(const AutomationRule& rule, const RecordList& records);
  static std::vector<Record> GetMatches(const AutomationRule& rule, const RecordList& records);

  // The number of records written; 0 (and no commit) when no match needed a change.
  QCoro::Task<Result<int>> ExecuteRuleAsync(
      AutomationRule rule, std::shared_ptr<IProgress<WriteProgress>> progress = nullptr,
      CancellationToken cancel = {});
  // The rules in order, each on the journal the ones before it left. The first failure ends the
  // run; the rules before it stay written and committed.
  QCoro::Task<Result<int>> ExecuteAllRulesAsync(
      std::vector<AutomationRule> rules,
      std::shared_ptr<IProgress<RuleProgress>> progress = nullptr, CancellationToken cancel = {});

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<BulkWriteService> bulk_writer_;
};

}  // namespace quintavel
