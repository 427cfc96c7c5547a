#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"
#include "Domain/Entities/AutomationRule.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// Runs automation rules over the whole loaded journal: one bulk write, one reload and one commit
// per rule that changes anything.
class IRuleExecutionService {
 public:
  // (rule name, index, rule count); the last report is ("Done", count, count).
  using RuleProgress = std::tuple<QString, int, int>;
  // (records written so far, records to write).
  using WriteProgress = std::pair<int, int>;

  virtual ~IRuleExecutionService() = default;

  // The number of records the rule matches, its patterns under the processor-time allowance a
  // run has by default; none when the allowance ran out before every record was checked. Reads
  // only its arguments; any thread.
  virtual std::optional<int> CountMatchesUnderAllowance(const AutomationRule& rule,
                                                        const RecordList& records) const = 0;
  // The number of records written; 0 (and no commit) when no match needed a change.
  virtual QCoro::Task<Result<int>> ExecuteRuleAsync(
      AutomationRule rule, std::shared_ptr<IProgress<WriteProgress>> progress = nullptr,
      CancellationToken cancel = {}) = 0;
  // The rules in order, each on the journal the ones before it left. The first failure ends the
  // run; the rules before it stay written and committed.
  virtual QCoro::Task<Result<int>> ExecuteAllRulesAsync(
      std::vector<AutomationRule> rules,
      std::shared_ptr<IProgress<RuleProgress>> progress = nullptr,
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
