#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "Application/Contracts/IRuleExecutionService.h"
#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"
#include "Domain/Entities/AutomationRule.h"
#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Persistence/BulkWriteService.h"

namespace quintavel {

class JournalRepo;

// Runs automation rules over the whole loaded journal: one bulk write, one reload and one commit
// per rule that changes anything. Keeps no state and holds no lock.
class RuleExecutionService final : public IRuleExecutionService {
 public:
  using RuleProgress = IRuleExecutionService::RuleProgress;
  using WriteProgress = IRuleExecutionService::WriteProgress;

  // The processor time one rule's patterns may take over a whole run.
  static constexpr std::chrono::milliseconds kDefaultPatternAllowance{2000};

  RuleExecutionService(std::shared_ptr<JournalRepo> journal,
                       std::shared_ptr<BulkWriteService> bulk_writer,
                       std::chrono::nanoseconds pattern_allowance = kDefaultPatternAllowance);

  // Only records that come from a file can match: the others have nowhere to be written back.
  static int CountMatches(const AutomationRule& rule, const RecordList& records);
  static std::vector<Record> GetMatches(const AutomationRule& rule, const RecordList& records);

  // The matches of one rule over the records, its patterns limited to `allowance` of processor
  // time in all (see UserRegex::CostBudget); `Capped` when that ran out (the matches are then
  // incomplete), `Cancelled` when the token fired. Both stop the scan.
  struct MatchScan {
    std::vector<Record> Matches;
    bool Capped = false;
    bool Cancelled = false;
    int Checked = 0;
  };
  static MatchScan ScanMatches(const AutomationRule& rule, const RecordList& records,
                               std::chrono::nanoseconds allowance, const CancellationToken& cancel);
  // The number of records the rule matches, its patterns under the same allowance as a run; none
  // when the allowance ran out before every record was checked.
  static std::optional<int> CountMatchesWithin(
      const AutomationRule& rule, const RecordList& records,
      std::chrono::nanoseconds allowance = kDefaultPatternAllowance);
  std::optional<int> CountMatchesUnderAllowance(const AutomationRule& rule,
                                                const RecordList& records) const override {
    return CountMatchesWithin(rule, records);
  }

  // The number of records written; 0 (and no commit) when no match needed a change. The records
  // are matched off the calling thread and the run can be cancelled while they are; a rule whose
  // patterns use up their allowance fails (BulkWrite) naming the rule, and changes nothing.
  QCoro::Task<Result<int>> ExecuteRuleAsync(
      AutomationRule rule, std::shared_ptr<IProgress<WriteProgress>> progress = nullptr,
      CancellationToken cancel = {}) override;
  // The rules in order, each on the journal the ones before it left. The first failure ends the
  // run; the rules before it stay written and committed.
  QCoro::Task<Result<int>> ExecuteAllRulesAsync(
      std::vector<AutomationRule> rules,
      std::shared_ptr<IProgress<RuleProgress>> progress = nullptr,
      CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<BulkWriteService> bulk_writer_;
  std::chrono::nanoseconds pattern_allowance_;
};

}  // namespace quintavel
