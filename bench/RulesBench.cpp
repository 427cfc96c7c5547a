// The rules screen over a large journal: 50 rules (text, regex, amount and nested conditions) on
// 100k generated records. Loading with every match count to work out (a new journal snapshot),
// showing the screen again over the same journal (nothing to count), counting one edited rule,
// and the four suggestion lists an editor works out when it opens.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RuleExecutionService.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/Rules/RulesViewModel.h"

namespace quintavel {
namespace {

template <class T>
std::shared_ptr<const std::vector<T>> ListOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

ConditionGroup Group(bool match_all, std::vector<RuleCondition> conditions,
                     std::vector<ConditionGroup> groups = {}) {
  ConditionGroup group;
  group.MatchAll = match_all;
  group.Conditions = ListOf(std::move(conditions));
  group.Groups = ListOf(std::move(groups));
  return group;
}

RuleCondition Condition(ConditionField field, ConditionOperator op, QString value,
                        std::optional<QString> value2 = std::nullopt) {
  return RuleCondition{field, op, std::move(value), std::move(value2)};
}

// Ten shapes, five variations each.
std::vector<AutomationRule> FiftyRules() {
  const QString payees[] = {"Corner Store", "Coffee House", "City Power", "Pizza Palace",
                            "Farmers Market"};
  std::vector<AutomationRule> rules;
  for (int i = 0; i < 5; ++i) {
    const QString payee = payees[i];
    const QString n = QString::number(i);
    const auto add = [&](const QString& name, ConditionGroup conditions) {
      rules.push_back({name + n, std::move(conditions),
                       ListOf(std::vector{RuleAction{RuleActionType::SetCategory, "Misc"}})});
    };
    add("contains", Group(true, {Condition(ConditionField::Payee, ConditionOperator::Contains,
                                           payee.left(6).toLower())}));
    add("equals",
        Group(true, {Condition(ConditionField::Payee, ConditionOperator::Equals, payee)}));
    add("starts", Group(true, {Condition(ConditionField::Payee, ConditionOperator::StartsWith,
                                         payee.left(3))}));
    add("regex", Group(true, {Condition(ConditionField::Payee, ConditionOperator::MatchesRegex,
                                        "^" + payee.left(4) + ".*(" + n + "|e)$")}));
    add("category",
        Group(true, {Condition(ConditionField::Category, ConditionOperator::Contains, "Food")}));
    add("memo",
        Group(true, {Condition(ConditionField::Memo, ConditionOperator::Contains, "x" + n)}));
    add("between", Group(true, {Condition(ConditionField::Amount, ConditionOperator::Between,
                                          QString::number(-50 - i), QString::number(-5))}));
    add("greater", Group(true, {Condition(ConditionField::Amount, ConditionOperator::GreaterThan,
                                          QString::number(100 * (i + 1)))}));
    add("any",
        Group(false, {Condition(ConditionField::Payee, ConditionOperator::EndsWith, "Co"),
                      Condition(ConditionField::Payee, ConditionOperator::Contains, payee)}));
    add("nested",
        Group(true, {Condition(ConditionField::Amount, ConditionOperator::LessThan, "0")},
              {Group(false, {Condition(ConditionField::Payee, ConditionOperator::Contains, payee),
                             Condition(ConditionField::Memo, ConditionOperator::MatchesRegex,
                                       "\\d{" + QString::number(i + 1) + "}")})}));
  }
  return rules;
}

struct RulesHarness {
  QTemporaryDir folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal = std::make_shared<JournalRepo>(files, bus);
  std::shared_ptr<const JournalSerializer> serializer = std::make_shared<JournalSerializer>(
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", SymbolPosition::Before}));
  std::shared_ptr<RecordRepo> records =
      std::make_shared<RecordRepo>(journal, files, serializer, bus);
  std::shared_ptr<SyncConfigRepo> config = std::make_shared<SyncConfigRepo>(
      [j = journal] { return j->MainJournalPath().value_or(QString()); }, files);
  std::shared_ptr<RulesRepo> rules = std::make_shared<RulesRepo>(journal, files, config);
  std::shared_ptr<RuleExecutionService> executor = std::make_shared<RuleExecutionService>(
      journal, std::make_shared<BulkWriteService>(journal, files, serializer, bus));
  QString path;

  RulesHarness() {
    path = folder.filePath(QStringLiteral("main.journal"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(bench::JournalGenerator(7).Generate(100'000).c_str());
    file.close();
    if (!RunToEnd(journal->LoadAsync(path)).IsOk()) std::abort();
    if (!RunToEnd(rules->SaveAsync(FiftyRules())).IsOk()) std::abort();
  }

  // Each screen on a bus of its own: a bus takes one handler of the screen's navigation command.
  std::unique_ptr<RulesViewModel> NewScreen() {
    return std::make_unique<RulesViewModel>(rules, executor, records, std::make_shared<LocalBus>());
  }
};

RulesHarness& Harness() {
  static RulesHarness harness;
  return harness;
}

QCoro::Task<int> Load(RulesViewModel& screen) {
  co_await screen.LoadAsync();
  co_return 0;
}

// Runs the event loop until every row has its count.
void WaitCounted(RulesViewModel& screen) {
  const auto counted = [&screen] {
    for (const RuleListItemViewModel* row : screen.Rules().Typed()) {
      if (!row->HasMatchCount()) return false;
    }
    return true;
  };
  while (!counted()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// A screen shown for the first time: 50 rules counted over 100k records.
void BM_RulesLoadCounting(benchmark::State& state) {
  RulesHarness& harness = Harness();
  // Each screen is shown once; it must not be destroyed while its last count is in flight.
  std::vector<std::unique_ptr<RulesViewModel>> screens;
  for (auto _ : state) {
    screens.push_back(harness.NewScreen());
    RunToEnd(Load(*screens.back()));
    WaitCounted(*screens.back());
  }
  state.counters["records"] = static_cast<double>(harness.journal->Records()->size());
  state.counters["rules"] = static_cast<double>(screens.back()->Rules().Count());
}
BENCHMARK(BM_RulesLoadCounting)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen shown again over the same journal: the file is read, nothing is counted.
void BM_RulesLoadAgain(benchmark::State& state) {
  RulesHarness& harness = Harness();
  std::unique_ptr<RulesViewModel> screen = harness.NewScreen();
  RunToEnd(Load(*screen));
  WaitCounted(*screen);
  for (auto _ : state) RunToEnd(Load(*screen));
}
BENCHMARK(BM_RulesLoadAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// One edited rule counted, as after Save in the editor (the list save is left to finish).
void BM_RulesCountEditedRule(benchmark::State& state) {
  RulesHarness& harness = Harness();
  std::unique_ptr<RulesViewModel> screen = harness.NewScreen();
  RunToEnd(Load(*screen));
  WaitCounted(*screen);
  int edit = 0;
  for (auto _ : state) {
    screen->SetSelectedRule(screen->Rules().At(3));
    screen->EditRule();
    screen->Editor()->ConditionGroups().At(0)->Conditions().At(0)->SetValue(
        QStringLiteral("^Co.*") + QString::number(++edit));
    screen->Editor()->Save();
    WaitCounted(*screen);
  }
  // Lets the last saves end before the screen goes.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
BENCHMARK(BM_RulesCountEditedRule)->Unit(benchmark::kMillisecond)->UseRealTime();

// The suggestions an editor works out once when it is opened and first asked.
void BM_RulesEditorSuggestions(benchmark::State& state) {
  RulesHarness& harness = Harness();
  std::unique_ptr<RulesViewModel> screen = harness.NewScreen();
  RunToEnd(Load(*screen));
  WaitCounted(*screen);
  qsizetype total = 0;
  for (auto _ : state) {
    total = screen->GetDistinctPayees().size() + screen->GetDistinctCategories().size() +
            screen->GetDistinctMemos().size() + screen->GetDistinctAccounts().size();
  }
  state.counters["suggestions"] = static_cast<double>(total);
}
BENCHMARK(BM_RulesEditorSuggestions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quintavel
