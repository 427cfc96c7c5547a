/*
 * Applies rules to the records of the loaded journal by matching them, working out the changed
 * records and handing the changes to the bulk writer. ExecuteRuleAsync takes the write turn first,
 * reads the records inside it, scans them on a pool thread under a time allowance and writes only
 * when the scan ran to its end. ExecuteAllRulesAsync repeats that for one rule after another, so a
 * later rule sees what an earlier one wrote. The counting and scanning functions change nothing
 * and share the same match test.
 */
#include "Infrastructure/Persistence/RuleExecutionService.h"

#include <functional>
#include <span>
#include <utility>

#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/RecordMatcher.h"
#include "Domain/Services/RecordModifier.h"
#include "Domain/Services/UserRegex.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordModification.h"

namespace quintavel {
namespace {

// The source test comes first, so a record that has none is turned down without running a pattern
// or using up any of the allowance.
bool IsMatch(const AutomationRule& rule, const Record& record) {
  return record.Source.has_value() && RecordMatcher::Matches(record, rule.Conditions);
}

// Turns the bulk writer's running count into (written, total) for the caller's sink.
class WriteProgressAdapter final : public IProgress<int> {
 public:
  // The total is fixed here, so with 40 changes a running count of 10 reaches the sink as {10,
  // 40}. The lambda shares ownership of the sink and keeps it alive as long as the adapter.
  WriteProgressAdapter(std::shared_ptr<IProgress<RuleExecutionService::WriteProgress>> sink,
                       int total)
      : inner_([sink = std::move(sink), total](int written) {
          sink->Report({written, total});
        }) {}

  void Report(int written) override { inner_.Report(written); }

 private:
  // Captures the synchronisation context current when the adapter is made.
  Progress<int> inner_;
};

}  // namespace

RuleExecutionService::RuleExecutionService(std::shared_ptr<JournalRepo> journal,
                                           std::shared_ptr<BulkWriteService> bulk_writer,
                                           std::chrono::nanoseconds pattern_allowance)
    : journal_(std::move(journal)),
      bulk_writer_(std::move(bulk_writer)),
      pattern_allowance_(pattern_allowance) {}

// Sets no time limit itself, unlike CountMatchesWithin: a slow pattern is not cut short by this
// function.
int RuleExecutionService::CountMatches(const AutomationRule& rule, const RecordList& records) {
  int count = 0;
  for (const Record& record : records) {
    if (IsMatch(rule, record)) ++count;
  }
  return count;
}

std::vector<Record> RuleExecutionService::GetMatches(const AutomationRule& rule,
                                                     const RecordList& records) {
  std::vector<Record> matches;
  for (const Record& record : records) {
    if (IsMatch(rule, record)) matches.push_back(record);
  }
  return matches;
}

namespace {

// Walks the records with the rule's patterns charged to one allowance, handing each match on;
// stops when the allowance runs out (the match that used it up may have been cut short, so it
// counts as unchecked) or the token fires.
template <class OnMatch>
RuleExecutionService::MatchScan Scan(const AutomationRule& rule, const RecordList& records,
                                     std::chrono::nanoseconds allowance,
                                     const CancellationToken& cancel, OnMatch on_match) {
  RuleExecutionService::MatchScan scan;
  UserRegex::CostBudget budget(allowance);
  const UserRegex::CostScope charged(budget);
  for (const Record& record : records) {
    if (cancel.IsCancellationRequested()) {
      scan.Cancelled = true;
      break;
    }
    const bool matched = IsMatch(rule, record);
    // Asked after the match and before its result is used. If the budget runs out on the third of
    // five records, Checked stays 2 and the third is not handed on, whatever `matched` says.
    if (budget.Exhausted()) {
      scan.Capped = true;
      break;
    }
    ++scan.Checked;
    if (matched) on_match(record, scan);
  }
  return scan;
}

}  // namespace

RuleExecutionService::MatchScan RuleExecutionService::ScanMatches(
    const AutomationRule& rule, const RecordList& records, std::chrono::nanoseconds allowance,
    const CancellationToken& cancel) {
  return Scan(rule, records, allowance, cancel,
              [](const Record& record, MatchScan& scan) { scan.Matches.push_back(record); });
}

std::optional<int> RuleExecutionService::CountMatchesWithin(const AutomationRule& rule,
                                                            const RecordList& records,
                                                            std::chrono::nanoseconds allowance) {
  int count = 0;
  // Counting in the callback leaves scan.Matches empty, so no record is copied just to be counted.
  const MatchScan scan = Scan(rule, records, allowance, CancellationToken(),
                              [&count](const Record&, MatchScan&) { ++count; });
  if (scan.Capped) return std::nullopt;
  return count;
}

QCoro::Task<Result<int>> RuleExecutionService::ExecuteRuleAsync(
    AutomationRule rule, std::shared_ptr<IProgress<WriteProgress>> progress,
    CancellationToken cancel) {
  // The records are read inside the write turn, so their offsets still hold when they are written.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  // Kept alive for the whole run, whatever reloads happen meanwhile.
  const std::shared_ptr<const RecordList> records = journal_->Records();
  // Off the calling thread: a slow pattern must not freeze the screen that can cancel the run.
  std::function<MatchScan()> scan_work = [rule, records, allowance = pattern_allowance_, cancel]() {
    return ScanMatches(rule, *records, allowance, cancel);
  };
  const MatchScan scan = co_await RunOnPoolAsync(std::move(scan_work));
  // Cancellation leaves as an exception, while a used-up allowance below is returned as an Error:
  // callers have to expect both.
  if (scan.Cancelled) cancel.ThrowIfCancellationRequested();
  if (scan.Capped) {
    co_return Error{ErrorCode::BulkWrite,
                    QStringLiteral("The rule \"%1\" was not applied: its pattern took too long to "
                                   "match, so it was stopped after %2 of %3 records. Nothing was "
                                   "changed by it; simplify the pattern and run it again.")
                        .arg(rule.Name)
                        .arg(scan.Checked)
                        .arg(records->size())};
  }
  const std::vector<Record>& matches = scan.Matches;
  // Returning before the bulk writer is called is what keeps an unmatched rule from making a
  // commit.
  if (matches.empty()) co_return 0;

  // The span only views the list owned by `rule`, which lives in this coroutine until it ends. A
  // rule with a null list gets an empty span.
  const std::span<const RuleAction> actions =
      rule.Actions ? std::span<const RuleAction>(*rule.Actions) : std::span<const RuleAction>();
  std::vector<RecordModification> pairs;
  for (const Record& match : matches) {
    // No value means that the actions leave this record as it is. With 10 matches of which 4
    // change, 4 pairs are handed to the writer and 4 is the progress total.
    std::optional<Record> modified = RecordModifier::ApplyActions(match, actions);
    if (modified) pairs.push_back(RecordModification{match, std::move(*modified)});
  }
  if (pairs.empty()) co_return 0;

  std::shared_ptr<IProgress<int>> adapter;
  if (progress) {
    // The size is read here because `pairs` is moved away in the write below.
    adapter =
        std::make_shared<WriteProgressAdapter>(std::move(progress), static_cast<int>(pairs.size()));
  }
  const QString message = QStringLiteral("Apply rule: \"") + rule.Name + u'"';
  Result<int> written = co_await bulk_writer_->WriteModifiedRecordsAsync(turn, std::move(pairs),
                                                                         message, adapter, cancel);
  co_return written;
}

QCoro::Task<Result<int>> RuleExecutionService::ExecuteAllRulesAsync(
    std::vector<AutomationRule> rules, std::shared_ptr<IProgress<RuleProgress>> progress,
    CancellationToken cancel) {
  int total = 0;
  const int count = static_cast<int>(rules.size());
  for (int i = 0; i < count; ++i) {
    cancel.ThrowIfCancellationRequested();
    // `rules` is held by value in the coroutine, so this reference stays valid across the awaits
    // below.
    const AutomationRule& rule = rules[static_cast<std::size_t>(i)];
    // The index counts finished rules: three rules report 0, 1 and 2 of 3 before they run, then
    // "Done" with 3 of 3.
    if (progress) progress->Report(RuleProgress{rule.Name, i, count});
    Result<int> applied = co_await ExecuteRuleAsync(rule, nullptr, cancel);
    if (!applied.IsOk()) co_return applied;
    // Adds writes, not distinct records: one record changed by two rules counts twice.
    total += applied.Value();
  }
  if (progress) progress->Report(RuleProgress{QStringLiteral("Done"), count, count});
  co_return total;
}

}  // namespace quintavel
