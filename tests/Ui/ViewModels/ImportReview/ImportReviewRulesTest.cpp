/*
 * Runs automation rules inside the import review, the offer to turn a hand edit into a stored
 * rule, and the panel that saves raw data to disk. The rule tests use real repositories over a
 * temporary folder: a journal is loaded first, because the settings are located through it, then
 * rules are stored, and then the review is made and rules are switched on. An edited row raises a
 * request, the review answers it with a suggestion, and saving that suggestion appends a rule and
 * publishes RulesChangedEvent, which the fixture counts. The raw-data tests need no journal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ReviewFixtures.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/FakeClock.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/ViewModels/ImportReview/RuleCreationSuggestionViewModel.h"

namespace quintavel {
namespace import_review_rules_test {

using namespace review_fixtures;
using testing::DrainEvents;
using testing::WaitFor;
using T = RecordMergeType;

// Makes a rule with a single condition on the payee. The actions are taken by value, so they can
// be moved into the rule.
AutomationRule Rule(const QString& name, ConditionOperator op, const QString& value,
                    std::vector<RuleAction> actions) {
  RuleCondition condition;
  condition.Field = ConditionField::Payee;
  condition.Op = op;
  condition.Value = value;
  AutomationRule rule;
  rule.Name = name;
  // The arguments 1 and condition select the vector constructor that makes one copy of the
  // condition. The list is const once it is shared, so it has to be complete at this point.
  rule.Conditions.Conditions = std::make_shared<const std::vector<RuleCondition>>(1, condition);
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(std::move(actions));
  return rule;
}

RuleAction Action(RuleActionType type, const QString& value) {
  RuleAction action;
  action.Type = type;
  action.Value = value;
  return action;
}

// "AMZN Mktp" contains "AMZN", so the payee becomes Amazon and the category Shopping. There is no
// memo action.
AutomationRule Amazon() {
  return Rule(QStringLiteral("Amazon"), ConditionOperator::Contains, QStringLiteral("AMZN"),
              {Action(RuleActionType::RenamePayee, QStringLiteral("Amazon")),
               Action(RuleActionType::SetCategory, QStringLiteral("Shopping"))});
}

class ImportReviewRulesTest : public testing::TempDirTest {
 protected:
  // The journal must be loaded before rules or settings are used, as the settings repository asks
  // it for its path. EXPECT is used because the ASSERT macros return from the function, which a
  // constructor does not allow.
  ImportReviewRulesTest() {
    WriteFile(QStringLiteral("main.journal"), "account Assets:Bank:Checking\n");
    EXPECT_TRUE(WaitFor(journal_->LoadAsync(Path(QStringLiteral("main.journal")))).IsOk());
    changed_ = bus_->Subscribe<RulesChangedEvent>([this]() -> QCoro::Task<> {
      ++rules_changed_;
      co_return;
    });
  }

  void StoreRules(std::vector<AutomationRule> rules) {
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(WaitFor(rules_->SaveAsync(std::move(rules))).IsOk());
  }
  // Reads the rules back through the repository, so a test compares what was really stored. A
  // function with a result cannot use ASSERT, hence the empty list after a failed load.
  std::vector<AutomationRule> StoredRules() {
    Result<std::vector<AutomationRule>> loaded = WaitFor(rules_->LoadAsync());
    EXPECT_TRUE(loaded.IsOk());
    return loaded.IsOk() ? std::move(loaded).Value() : std::vector<AutomationRule>{};
  }

  // One account with one new bank row.
  std::unique_ptr<ImportReviewViewModel> Make(const QString& payee,
                                              const QString& category = QString()) {
    BankRecord bank = Bank(Day(2024, 3, 5), "-25.00", QStringLiteral("1"), payee);
    bank.Category = category;
    AccountReviewData data;
    data.AccountPath = kChecking;
    data.FuzzyMatchDays = 3;
    // The row is handed over ready made, so the review needs no journal records to reconcile it
    // with.
    data.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(
        std::vector<ReviewRow>{review_fixtures::Row(T::BankOnly, bank)});
    // The services are positional. Records, accounts and the fourth one stay null, since these
    // tests work with the bus, the rules, the settings and the files.
    auto vm = std::make_unique<ImportReviewViewModel>(
        std::vector<AccountReviewData>{data},
        ImportReviewServices{nullptr, nullptr, bus_, nullptr, rules_, config_, files_});
    // Lets queued work of the new review finish before a test looks at it.
    DrainEvents();
    return vm;
  }

  // The row belongs to the review, so the pointer must not outlive it. There has to be at least
  // one row, which Make provides.
  static ImportReviewRowViewModel* First(const ImportReviewViewModel& vm) {
    return vm.Rows().Typed().front();
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  // The order of these members matters: each repository is built from the ones above it.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  // The path comes from a callback because no journal is loaded yet when this member is built. It
  // is asked for on use and gives an empty string until then.
  std::shared_ptr<SyncConfigRepo> config_ = std::make_shared<SyncConfigRepo>(
      [journal = journal_] { return journal->MainJournalPath().value_or(QString()); }, files_);
  std::shared_ptr<RulesRepo> rules_ = std::make_shared<RulesRepo>(journal_, files_, config_);
  // Declared after the bus and so destroyed before it, which ends the subscription while the bus
  // still exists.
  Subscriber changed_;
  int rules_changed_ = 0;
};

// ---- rules during the review ----

TEST_F(ImportReviewRulesTest, ARuleAppliesToANewRowAndTurningRulesOffRestoresIt) {
  StoreRules({Amazon()});
  // The bank's own category Misc differs from the rule's Shopping, so turning rules off can be
  // seen to restore it and not just to clear it.
  auto vm = Make(QStringLiteral("AMZN Mktp"), QStringLiteral("Misc"));
  ImportReviewRowViewModel* row = First(*vm);

  WaitFor(vm->ToggleApplyRulesAsync());
  EXPECT_TRUE(vm->ApplyRules());
  EXPECT_EQ(row->Payee(), QStringLiteral("Amazon"));
  EXPECT_EQ(row->Category(), QStringLiteral("Shopping"));

  WaitFor(vm->ToggleApplyRulesAsync());
  EXPECT_FALSE(vm->ApplyRules());
  EXPECT_EQ(row->Payee(), QStringLiteral("AMZN Mktp"));
  EXPECT_EQ(row->Category(), QStringLiteral("Misc"));
}

TEST_F(ImportReviewRulesTest, AHandEditedPayeeStaysWhileTheCategoryFollowsTheRules) {
  StoreRules({Amazon()});
  auto vm = Make(QStringLiteral("AMZN Mktp"));
  ImportReviewRowViewModel* row = First(*vm);
  // The write alone marks the payee as edited; no editing flag is needed for that. "Books" does
  // not contain "AMZN", so the Shopping below shows that the condition is tested against the
  // bank's payee and not against the edited text.
  row->SetPayee(QStringLiteral("Books"));

  WaitFor(vm->ToggleApplyRulesAsync());

  EXPECT_EQ(row->Payee(), QStringLiteral("Books"));
  EXPECT_EQ(row->Category(), QStringLiteral("Shopping"));
}

TEST_F(ImportReviewRulesTest, TheFolderFlagIsReadWhenTheReviewOpensAndWrittenOnEachToggle) {
  StoreRules({Amazon()});
  // The setting is on disk before the review exists. Making the review does not read it; that
  // takes the separate load call below.
  ASSERT_TRUE(WaitFor(config_->SaveApplyRulesOnImportAsync(true)).IsOk());
  auto vm = Make(QStringLiteral("AMZN Mktp"));
  EXPECT_FALSE(vm->ApplyRules());  // off until the importer asks

  WaitFor(vm->LoadApplyRulesSettingAsync());
  EXPECT_TRUE(vm->ApplyRules());
  EXPECT_EQ(First(*vm)->Payee(), QStringLiteral("Amazon"));
  EXPECT_TRUE(WaitFor(config_->LoadApplyRulesOnImportAsync()));

  // The toggle starts from the loaded value, so it turns rules off and writes false to the folder.
  WaitFor(vm->ToggleApplyRulesAsync());
  EXPECT_FALSE(WaitFor(config_->LoadApplyRulesOnImportAsync()));
}

TEST_F(ImportReviewRulesTest, AFolderThatNeverChoseStartsWithoutRulesAndOpeningWritesNothing) {
  StoreRules({Amazon()});
  // Taken after the rules are stored and before the review opens, so a difference at the end could
  // come from the opening alone.
  const QByteArray stored = ReadFile(QStringLiteral("quintavel.json"));
  auto vm = Make(QStringLiteral("AMZN Mktp"));
  WaitFor(vm->LoadApplyRulesSettingAsync());
  EXPECT_FALSE(vm->ApplyRules());
  EXPECT_EQ(First(*vm)->Payee(), QStringLiteral("AMZN Mktp"));
  EXPECT_EQ(ReadFile(QStringLiteral("quintavel.json")), stored);
}

TEST_F(ImportReviewRulesTest, WithNoRuleMatchingTheBankCategoryStands) {
  auto vm = Make(QStringLiteral("Bistro"), QStringLiteral("Dining"));
  WaitFor(vm->ToggleApplyRulesAsync());
  EXPECT_EQ(First(*vm)->Category(), QStringLiteral("Dining"));
  // With rules on and none matching, the rule category repeats the bank's, so the row does not
  // lose its category.
  EXPECT_EQ(First(*vm)->RuleCategory(), QStringLiteral("Dining"));
}

// Rules on must not turn an income category into an expense one: the row keeps the income
// root, which the written record then books under.
TEST_F(ImportReviewRulesTest, WithRulesOnAnIncomeCategoryStaysIncome) {
  // Each pair holds the bank's category and the text shown for it. The Expenses root is dropped,
  // while the Income root stays and gets its usual capital: income:work becomes Income:work.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Income:Salary"), QStringLiteral("Income:Salary")},
      {QStringLiteral("income:work"), QStringLiteral("Income:work")},
      {QStringLiteral("Expenses:Dining"), QStringLiteral("Dining")},
  };
  for (const auto& [bank_category, shown] : cases) {
    auto vm = Make(QStringLiteral("Employer"), bank_category);
    WaitFor(vm->ToggleApplyRulesAsync());
    ASSERT_TRUE(vm->ApplyRules());
    EXPECT_EQ(First(*vm)->Category(), shown) << bank_category.toStdString();
    // The shown text must lead back to the account that the bank's text names. Dining becomes
    // Expenses:Dining again, and Income:work stays as it is.
    EXPECT_EQ(ImportReviewViewModel::EnsureCategoryPrefix(First(*vm)->Category()),
              CategoryPath::For(bank_category, false, false).ToString())
        << bank_category.toStdString();
  }
}

// ---- the suggestion ----

TEST_F(ImportReviewRulesTest, ACorrectedPayeeIsOfferedAsARuleAppendedAfterTheStoredOnes) {
  StoreRules({Amazon()});
  auto vm = Make(QStringLiteral("SHOPRITE 123"));
  ImportReviewRowViewModel* row = First(*vm);
  row->SetIsEditingPayee(true);
  row->SetPayee(QStringLiteral("Shoprite"));
  // Dropping the flag ends the edit and raises the request that the review turns into a
  // suggestion.
  row->SetIsEditingPayee(false);

  // The suggestion belongs to the review, which lets go of it after a successful save. The test
  // does not touch this pointer again once SaveAsync is done.
  RuleCreationSuggestionViewModel* suggestion = vm->RuleSuggestion();
  ASSERT_NE(suggestion, nullptr);
  EXPECT_TRUE(vm->HasRuleSuggestion());
  EXPECT_EQ(suggestion->ConditionFieldLabel(), QStringLiteral("payee"));
  EXPECT_EQ(suggestion->OperatorLabel(), QStringLiteral("contains"));
  EXPECT_EQ(suggestion->ConditionValueLabel(), QStringLiteral("\"SHOPRITE 123\""));
  EXPECT_EQ(suggestion->ActionLabel(), QStringLiteral("set payee to \"Shoprite\""));

  EXPECT_TRUE(WaitFor(suggestion->SaveAsync()));
  // The event has to reach the fixture's handler before the count is read.
  DrainEvents();

  EXPECT_FALSE(vm->HasRuleSuggestion());
  EXPECT_EQ(rules_changed_, 1);
  const std::vector<AutomationRule> stored = StoredRules();
  // Saving appends: Amazon keeps the first place and the new rule comes second, named after the
  // old and the new payee.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].Name, QStringLiteral("Amazon"));
  EXPECT_EQ(stored[1].Name, QStringLiteral("Rename SHOPRITE 123 to Shoprite"));
  const RuleCondition& condition = stored[1].Conditions.Conditions->front();
  EXPECT_EQ(condition.Field, ConditionField::Payee);
  EXPECT_EQ(condition.Op, ConditionOperator::Contains);
  EXPECT_EQ(condition.Value, QStringLiteral("SHOPRITE 123"));
  EXPECT_EQ(stored[1].Actions->front(),
            Action(RuleActionType::RenamePayee, QStringLiteral("Shoprite")));
}

TEST_F(ImportReviewRulesTest, FourClicksReturnToContainsAndTheTooltipNamesTheNextOperator) {
  // Built directly, without a review, because cycling the operator needs no row. The request is
  // for a category, so the condition still looks for the payee.
  RuleCreationSuggestionViewModel suggestion(
      QStringLiteral("Shoprite"), QStringLiteral("Food:Groceries"), ConditionField::Category,
      rules_, QStringLiteral("Shoprite"));
  // Each step is checked before its click. The fifth entry equals the first, which shows that the
  // fourth click wraps round from ends with to contains.
  const std::vector<std::pair<ConditionOperator, QString>> steps{
      {ConditionOperator::Contains, QStringLiteral("Click: switch to equals")},
      {ConditionOperator::Equals, QStringLiteral("Click: switch to starts with")},
      {ConditionOperator::StartsWith, QStringLiteral("Click: switch to ends with")},
      {ConditionOperator::EndsWith, QStringLiteral("Click: switch to contains")},
      {ConditionOperator::Contains, QStringLiteral("Click: switch to equals")}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(suggestion.SelectedOperator(), steps[i].first) << i;
    EXPECT_EQ(suggestion.NextOperatorTooltip(), steps[i].second) << i;
    suggestion.CycleOperator();
  }
  EXPECT_EQ(suggestion.ActionLabel(), QStringLiteral("set category to \"Food:Groceries\""));
  EXPECT_EQ(suggestion.ConditionValue(), QStringLiteral("Shoprite"));
}

TEST_F(ImportReviewRulesTest, UnreadableStoredRulesAreNotOverwrittenAndTheOfferStays) {
  // The path comes from the repository that the suggestion saves through, so the broken text lands
  // in the file it will load.
  const QString config = rules_->GetConfigPath().value();
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  file.close();
  auto vm = Make(QStringLiteral("SHOPRITE 123"));
  ImportReviewRowViewModel* row = First(*vm);
  row->SetIsEditingPayee(true);
  row->SetPayee(QStringLiteral("Shoprite"));
  row->SetIsEditingPayee(false);
  RuleCreationSuggestionViewModel* suggestion = vm->RuleSuggestion();
  ASSERT_NE(suggestion, nullptr);

  // A save has to load the stored rules first in order to append to them. When that fails it must
  // stop, since writing now would replace the whole file with the one new rule.
  EXPECT_FALSE(WaitFor(suggestion->SaveAsync()));

  EXPECT_TRUE(suggestion->ErrorMessage().startsWith(QStringLiteral("Failed to load rules: ")));
  // The same object is still offered, so the user can try again, and no change is announced.
  EXPECT_EQ(vm->RuleSuggestion(), suggestion);
  EXPECT_EQ(rules_changed_, 0);
  QFile again(config);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), QByteArray("{ not json"));
}

// ---- the raw-data panel ----

TEST(ImportReviewRawDataTest, FileNamesTakeTheTimeTheStemAndTheExtension) {
  const QDateTime at(QDate(2025, 3, 7), QTime(14, 23, 5), Qt::UTC);
  // A name without an extension gets .json, a space becomes an underscore, and of a path the last
  // segment remains. In "Acct 1.2" the part after the last dot counts as the extension, so no
  // .json is added.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("statement.ofx"), QStringLiteral("2025-03-07T142305Z-statement.ofx")},
      {QStringLiteral("Summary"), QStringLiteral("2025-03-07T142305Z-Summary.json")},
      {QStringLiteral("Checking Account"),
       QStringLiteral("2025-03-07T142305Z-Checking_Account.json")},
      {QStringLiteral("Bank/Checking"), QStringLiteral("2025-03-07T142305Z-Checking.json")},
      {QStringLiteral("Acct 1.2"), QStringLiteral("2025-03-07T142305Z-Acct_1.2")}};
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(ImportReviewViewModel::RawDataFileName(RawDataTab{name, {}}, at), expected);
  }
}

class ImportReviewSaveRawDataTest : public testing::TempDirTest {
 protected:
  // The old value is read in the initialiser, before the body points HOME at the temporary folder.
  // Downloads then lies inside that folder and not in the home of whoever runs the tests.
  ImportReviewSaveRawDataTest() : home_(qgetenv("HOME")) { qputenv("HOME", Path().toUtf8()); }
  // The environment belongs to the whole process, so later tests need the old value back.
  ~ImportReviewSaveRawDataTest() override { qputenv("HOME", home_); }
  QByteArray home_;
};

TEST_F(ImportReviewSaveRawDataTest, SavesTheSelectedTabUnderDownloadsAndKeepsItAcrossReopening) {
  ImportReviewViewModel vm({},
                           ImportReviewServices{.Files = std::make_shared<DesktopFileSystem>()});
  // A fixed clock makes the time in the file name predictable. It has to be set before the save.
  vm.SetClock(std::make_shared<testing::FakeClock>(
      DateTimeOffset(QDate(2025, 3, 7), 14, 23, 5, 0, std::chrono::minutes(0))));
  vm.AddRawDataTab(RawDataTab{QStringLiteral("statement.ofx"), QStringLiteral("<OFX/>")});
  vm.AddRawDataTab(RawDataTab{QStringLiteral("Summary"), QStringLiteral("[]")});

  // Opening the panel without choosing a tab shows the first one added.
  vm.ToggleRawData();
  EXPECT_TRUE(vm.IsRawDataVisible());
  EXPECT_EQ(vm.RawDataText(), QStringLiteral("<OFX/>"));
  WaitFor(vm.SaveRawDataAsync());

  const QString path =
      QDir(Path()).filePath(QStringLiteral("Downloads/quintavel/2025-03-07T142305Z-statement.ofx"));
  EXPECT_EQ(vm.RawDataSaveMessage(), QStringLiteral("Saved to ") + path);
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("<OFX/>"));

  // Closing and reopening keeps the selected tab but clears the message of the earlier save.
  vm.ToggleRawData();
  vm.ToggleRawData();
  EXPECT_EQ(vm.SelectedRawDataTabName(), QStringLiteral("statement.ofx"));
  EXPECT_EQ(vm.RawDataSaveMessage(), QString());

  vm.SelectRawDataTabCommand()->Execute(1);
  EXPECT_EQ(vm.RawDataText(), QStringLiteral("[]"));
}

}  // namespace import_review_rules_test
}  // namespace quintavel
