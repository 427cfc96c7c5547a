#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Persistence/RuleExecutionService.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace rule_execution_service_test {

using ::testing::ElementsAre;
using ::testing::Pair;
using testing::WaitFor;

QByteArray Txn(int day, const QByteArray& payee) {
  const QDate date = QDate(2021, 3, 1).addDays(day);
  return date.toString(Qt::ISODate).toUtf8() + " * " + payee +
         "\n    Expenses:Food  $4.00\n    Assets:Cash\n\n";
}

// Renames every record whose payee contains `from` to `to`.
AutomationRule Rename(const QString& name, const QString& from, const QString& to) {
  ConditionGroup conditions;
  conditions.Conditions = std::make_shared<const std::vector<RuleCondition>>(std::vector{
      RuleCondition{ConditionField::Payee, ConditionOperator::Contains, from, std::nullopt}});
  return AutomationRule{name, conditions,
                        std::make_shared<const std::vector<RuleAction>>(
                            std::vector{RuleAction{RuleActionType::RenamePayee, to}})};
}

class RuleExecutionServiceTest : public testing::TempDirTest {
 protected:
  RuleExecutionServiceTest() {
    subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent e) { commits_.push_back(e.CommitMessage); });
  }

  void Load(const QByteArray& main, const QByteArray& other = {}) {
    WriteFile(QStringLiteral("main.journal"), "include other.journal\n\n" + main);
    WriteFile(QStringLiteral("other.journal"), other);
    const auto loaded = WaitFor(journal_->LoadAsync(Path(QStringLiteral("main.journal"))));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }

  std::vector<QString> Payees() const {
    std::vector<QString> payees;
    for (const Record& record : *journal_->Records()) payees.push_back(record.Payee);
    return payees;
  }

  std::shared_ptr<testing::RecordingFileSystem> files_ =
      std::make_shared<testing::RecordingFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<BulkWriteService> bulk_ = std::make_shared<BulkWriteService>(
      journal_, files_, std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()),
      bus_);
  RuleExecutionService service_{journal_, bulk_};
  Subscriber subscription_;
  std::vector<QString> commits_;
};

TEST_F(RuleExecutionServiceTest, WritesOnlyTheChangedMatchesInOneCommit) {
  Load(Txn(0, "Cafe Roma") + Txn(1, "Cafe") + Txn(2, "Grocer") + Txn(3, "cafe corner"));
  const QByteArray untouched_other = ReadFile(QStringLiteral("other.journal"));
  const AutomationRule rule =
      Rename(QStringLiteral("Coffee"), QStringLiteral("cafe"), QStringLiteral("Cafe"));
  EXPECT_EQ(RuleExecutionService::CountMatches(rule, *journal_->Records()), 3);

  std::vector<std::pair<int, int>> reports;
  const auto progress = std::make_shared<Progress<RuleExecutionService::WriteProgress>>(
      [&reports](RuleExecutionService::WriteProgress p) { reports.push_back(p); });
  const auto written = WaitFor(service_.ExecuteRuleAsync(rule, progress));
  testing::DrainEvents();

  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  EXPECT_EQ(written.Value(), 2);
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Apply rule: \"Coffee\"")));
  EXPECT_THAT(reports, ElementsAre(Pair(1, 2), Pair(2, 2)));
  EXPECT_THAT(Payees(), ElementsAre("Cafe", "Cafe", "Grocer", "Cafe"));
  EXPECT_EQ(files_->Writes(Path(QStringLiteral("main.journal"))), 1);
  EXPECT_EQ(ReadFile(QStringLiteral("other.journal")), untouched_other);
}

TEST_F(RuleExecutionServiceTest, NothingToChangeWritesAndCommitsNothing) {
  Load(Txn(0, "Cafe") + Txn(1, "Grocer"));
  for (const AutomationRule& rule :
       {Rename(QStringLiteral("Done"), QStringLiteral("cafe"), QStringLiteral("Cafe")),
        Rename(QStringLiteral("None"), QStringLiteral("bakery"), QStringLiteral("Bakery"))}) {
    const auto written = WaitFor(service_.ExecuteRuleAsync(rule));
    ASSERT_TRUE(written.IsOk());
    EXPECT_EQ(written.Value(), 0);
  }
  EXPECT_TRUE(commits_.empty());
  EXPECT_EQ(files_->TotalWrites(), 0);
}

TEST_F(RuleExecutionServiceTest, RecordsWithoutASourceNeverMatch) {
  Load(Txn(0, "Cafe"));
  const Record from_file = journal_->Records()->at(0);
  const std::vector<Record> records{from_file, from_file.WithSource(std::nullopt)};
  const AutomationRule rule =
      Rename(QStringLiteral("r"), QStringLiteral("cafe"), QStringLiteral("x"));
  EXPECT_EQ(RuleExecutionService::CountMatches(rule, records), 1);
  EXPECT_THAT(RuleExecutionService::GetMatches(rule, records), ElementsAre(from_file));
}

TEST_F(RuleExecutionServiceTest, RunsRulesInOrderEachOnTheJournalTheOnesBeforeLeft) {
  Load(Txn(0, "Cafe") + Txn(1, "Grocer"));
  std::vector<RuleExecutionService::RuleProgress> reports;
  const auto progress = std::make_shared<Progress<RuleExecutionService::RuleProgress>>(
      [&reports](RuleExecutionService::RuleProgress p) { reports.push_back(p); });
  // The second rule only matches what the first one wrote.
  const auto total = WaitFor(service_.ExecuteAllRulesAsync(
      {Rename(QStringLiteral("One"), QStringLiteral("cafe"), QStringLiteral("Coffee Bar")),
       Rename(QStringLiteral("Two"), QStringLiteral("bar"), QStringLiteral("Espresso")),
       Rename(QStringLiteral("Three"), QStringLiteral("grocer"), QStringLiteral("Grocer"))},
      progress));
  testing::DrainEvents();

  ASSERT_TRUE(total.IsOk()) << total.Error().Message.toStdString();
  EXPECT_EQ(total.Value(), 2);
  EXPECT_THAT(Payees(), ElementsAre("Espresso", "Grocer"));
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Apply rule: \"One\""),
                                    QStringLiteral("Apply rule: \"Two\"")));
  using P = RuleExecutionService::RuleProgress;
  EXPECT_THAT(reports,
              ElementsAre(P{"One", 0, 3}, P{"Two", 1, 3}, P{"Three", 2, 3}, P{"Done", 3, 3}));
}

TEST_F(RuleExecutionServiceTest, AFailingRuleEndsTheRunAndKeepsTheEarlierCommits) {
  Load(Txn(0, "Cafe") + Txn(1, "Grocer"), Txn(2, "Bakery"));
  files_->FailWritesTo(Path(QStringLiteral("other.journal")));
  const auto total = WaitFor(service_.ExecuteAllRulesAsync(
      {Rename(QStringLiteral("One"), QStringLiteral("cafe"), QStringLiteral("Coffee")),
       Rename(QStringLiteral("Two"), QStringLiteral("bakery"), QStringLiteral("Bread")),
       Rename(QStringLiteral("Three"), QStringLiteral("grocer"), QStringLiteral("Market"))}));

  ASSERT_FALSE(total.IsOk());
  EXPECT_EQ(total.Error().Code, ErrorCode::BulkWrite);
  EXPECT_THAT(total.Error().Message.toStdString(), ::testing::HasSubstr("Bakery"));
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Apply rule: \"One\"")));
  EXPECT_THAT(ReadFile(QStringLiteral("main.journal")).toStdString(),
              ::testing::AllOf(::testing::HasSubstr("* Coffee"), ::testing::HasSubstr("* Grocer")));
}

TEST_F(RuleExecutionServiceTest, ACancelledRunRaisesBeforeTheNextRule) {
  Load(Txn(0, "Cafe"));
  CancellationTokenSource source;
  source.Cancel();
  EXPECT_THROW(WaitFor(service_.ExecuteAllRulesAsync(
                   {Rename(QStringLiteral("One"), QStringLiteral("cafe"), QStringLiteral("x"))},
                   nullptr, source.Token())),
               OperationCancelled);
  EXPECT_TRUE(commits_.empty());
  EXPECT_EQ(files_->TotalWrites(), 0);
}

// Renames every record whose payee matches `pattern`.
AutomationRule RenameMatching(const QString& name, const QString& pattern, const QString& to) {
  ConditionGroup conditions;
  conditions.Conditions =
      std::make_shared<const std::vector<RuleCondition>>(std::vector{RuleCondition{
          ConditionField::Payee, ConditionOperator::MatchesRegex, pattern, std::nullopt}});
  return AutomationRule{name, conditions,
                        std::make_shared<const std::vector<RuleAction>>(
                            std::vector{RuleAction{RuleActionType::RenamePayee, to}})};
}

// Payees on which a backtracking pattern reaches its limits every time.
QByteArray LongPayees(int count) {
  QByteArray text;
  for (int i = 0; i < count; ++i) text += Txn(i % 300, QByteArray(2000, 'a') + "!");
  return text;
}

// A hostile pattern costs its allowance once over the whole run, not its limits on every record:
// the rule is reported by name and changes nothing, and an ordinary pattern over the same records
// stays well within the same allowance.
TEST_F(RuleExecutionServiceTest, ARulePatternThatUsesUpItsAllowanceIsReportedAndChangesNothing) {
  Load(LongPayees(300));
  RuleExecutionService capped{journal_, bulk_, std::chrono::milliseconds(50)};

  const Result<int> hostile = WaitFor(capped.ExecuteAllRulesAsync(
      {RenameMatching(QStringLiteral("Slow"), QStringLiteral("(a|aa)+$"), QStringLiteral("x")),
       RenameMatching(QStringLiteral("Never"), QStringLiteral("^a"), QStringLiteral("y"))}));
  const Result<int> ordinary = WaitFor(capped.ExecuteRuleAsync(
      RenameMatching(QStringLiteral("Quick"), QStringLiteral("^aaaa"), QStringLiteral("Short"))));

  ASSERT_FALSE(hostile.IsOk());
  EXPECT_EQ(hostile.Error().Code, ErrorCode::BulkWrite);
  EXPECT_THAT(
      hostile.Error().Message.toStdString(),
      ::testing::StartsWith("The rule \"Slow\" was not applied: its pattern took too long"));
  ASSERT_TRUE(ordinary.IsOk()) << ordinary.Error().Message.toStdString();
  EXPECT_EQ(ordinary.Value(), 300);
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Apply rule: \"Quick\"")));
}

// The rules screen's counts run under the same allowance: a hostile pattern's count stops and
// says so, an ordinary one counts every record.
TEST_F(RuleExecutionServiceTest, ACountUnderTheAllowanceStopsForAHostilePattern) {
  Load(LongPayees(300));
  const std::shared_ptr<const RecordList> records = journal_->Records();
  const auto rule = [](const char* pattern) {
    return RenameMatching(QStringLiteral("r"), QString::fromLatin1(pattern), QStringLiteral("x"));
  };

  EXPECT_EQ(RuleExecutionService::CountMatchesWithin(rule("(a+)+$"), *records,
                                                     std::chrono::milliseconds(50)),
            std::nullopt);
  EXPECT_EQ(RuleExecutionService::CountMatchesWithin(rule("^aaaa"), *records,
                                                     std::chrono::milliseconds(50)),
            300);
}

// The records are matched off the calling thread, so the run can be cancelled while a slow
// pattern works through them.
TEST_F(RuleExecutionServiceTest, ARunCanBeCancelledWhileItsPatternsAreMatched) {
  Load(LongPayees(600));
  RuleExecutionService unlimited{journal_, bulk_, std::chrono::hours(1)};
  CancellationTokenSource source;
  QTimer::singleShot(0, [&source] { source.Cancel(); });

  EXPECT_THROW(
      WaitFor(unlimited.ExecuteRuleAsync(
          RenameMatching(QStringLiteral("Slow"), QStringLiteral("(a|aa)+$"), QStringLiteral("x")),
          nullptr, source.Token())),
      OperationCancelled);
  EXPECT_TRUE(commits_.empty());
  EXPECT_EQ(files_->TotalWrites(), 0);
}

}  // namespace rule_execution_service_test
}  // namespace quintavel
