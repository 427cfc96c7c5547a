#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RulesDtoMapper.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::WaitFor;

template <class T>
std::shared_ptr<const std::vector<T>> ListOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// Two rules with every kind of part: nested groups, Between with its upper bound, a condition
// without value, several actions in order, and an action without value.
std::vector<AutomationRule> SampleRules() {
  ConditionGroup inner;
  inner.MatchAll = false;
  inner.Conditions = ListOf<RuleCondition>(
      {{ConditionField::Amount, ConditionOperator::Between, QStringLiteral("10"),
        QStringLiteral("20")},
       {ConditionField::Memo, ConditionOperator::MatchesRegex, QStringLiteral("^a\"b\\d$"), {}}});
  ConditionGroup outer;
  outer.MatchAll = true;
  outer.Conditions = ListOf<RuleCondition>(
      {{ConditionField::Payee, ConditionOperator::Contains, QStringLiteral("Café"), {}},
       {ConditionField::Category, ConditionOperator::GreaterThanOrEqual, {}, {}}});
  outer.Groups = ListOf<ConditionGroup>({inner});
  AutomationRule first{QStringLiteral("Coffee"), outer,
                       ListOf<RuleAction>({{RuleActionType::RenamePayee, QStringLiteral("Café")},
                                           {RuleActionType::Clear, {}},
                                           {RuleActionType::AddTag, QStringLiteral("drinks")}})};
  AutomationRule second{QStringLiteral("Rent"), ConditionGroup{},
                        ListOf<RuleAction>({{RuleActionType::SetAccount, QStringLiteral("Bank")}})};
  return {first, second};
}

std::vector<RuleDto> Stored(const std::vector<AutomationRule>& rules) {
  std::vector<RuleDto> stored;
  for (const AutomationRule& rule : rules) stored.push_back(RulesDtoMapper::ToDto(rule));
  return stored;
}

class RulesRepoTest : public testing::TempDirTest {
 protected:
  void LoadJournal() {
    WriteFile(QStringLiteral("main.journal"), "");
    const auto loaded = WaitFor(journal_->LoadAsync(Path(QStringLiteral("main.journal"))));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  QByteArray ConfigText() const { return ReadFile(QStringLiteral("quintavel.json")); }

  std::shared_ptr<IFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<SyncConfigRepo> config_ = std::make_shared<SyncConfigRepo>(
      [journal = journal_] { return journal->MainJournalPath().value_or(QString()); }, files_);
  RulesRepo repo_{journal_, files_, config_};
};

TEST_F(RulesRepoTest, WithoutAJournalLoadsNoRulesAndCannotSave) {
  EXPECT_EQ(repo_.GetConfigPath(), std::nullopt);
  const auto loaded = WaitFor(repo_.LoadAsync());
  ASSERT_TRUE(loaded.IsOk());
  EXPECT_TRUE(loaded.Value().empty());

  const auto saved = WaitFor(repo_.SaveAsync(SampleRules()));
  ASSERT_FALSE(saved.IsOk());
  EXPECT_EQ(saved.Error().Code, ErrorCode::SyncConfigRepo::Save);
  EXPECT_EQ(saved.Error().Message, QStringLiteral("No journal loaded"));
}

TEST_F(RulesRepoTest, SavedRulesLoadBackEqualAndInOrderKeepingTheFilesOtherMembers) {
  LoadJournal();
  EXPECT_EQ(repo_.GetConfigPath(), Path(QStringLiteral("quintavel.json")));
  WriteFile(QStringLiteral("quintavel.json"), R"({"applyRulesOnImport": true})");

  const std::vector<AutomationRule> rules = SampleRules();
  ASSERT_TRUE(WaitFor(repo_.SaveAsync(rules)).IsOk());
  const auto loaded = WaitFor(repo_.LoadAsync());
  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();

  EXPECT_EQ(Stored(loaded.Value()), Stored(rules));
  ASSERT_EQ(loaded.Value().size(), 2u);
  const AutomationRule& first = loaded.Value()[0];
  EXPECT_EQ(first.Name, QStringLiteral("Coffee"));
  ASSERT_EQ(first.Conditions.Groups->size(), 1u);
  EXPECT_EQ((*first.Conditions.Groups)[0].Conditions->at(0).Value2, QStringLiteral("20"));
  EXPECT_EQ(first.Actions->at(1).Type, RuleActionType::Clear);
  EXPECT_EQ(first.Actions->at(1).Value, std::nullopt);

  const QByteArray text = ConfigText();
  EXPECT_THAT(text.toStdString(), HasSubstr("\"applyRulesOnImport\": true"));
  EXPECT_THAT(text.toStdString(), HasSubstr("\"op\": \"GreaterThanOrEqual\""));
  EXPECT_THAT(text.toStdString(), HasSubstr("\"type\": \"RenamePayee\""));
}

TEST_F(RulesRepoTest, AFileWithoutRulesLoadsNoneAndSavingNoneWritesAnEmptyList) {
  LoadJournal();
  const auto missing = WaitFor(repo_.LoadAsync());
  ASSERT_TRUE(missing.IsOk());
  EXPECT_TRUE(missing.Value().empty());

  for (const QByteArray text : {QByteArray("null"), QByteArray(R"({"currencySymbol": "$"})")}) {
    WriteFile(QStringLiteral("quintavel.json"), text);
    const auto loaded = WaitFor(repo_.LoadAsync());
    ASSERT_TRUE(loaded.IsOk()) << text.toStdString();
    EXPECT_TRUE(loaded.Value().empty());
  }

  ASSERT_TRUE(WaitFor(repo_.SaveAsync({})).IsOk());
  EXPECT_THAT(ConfigText().toStdString(), HasSubstr("\"rules\": []"));
  const auto reloaded = WaitFor(repo_.LoadAsync());
  ASSERT_TRUE(reloaded.IsOk());
  EXPECT_TRUE(reloaded.Value().empty());
}

TEST_F(RulesRepoTest, ReadsNamesInAnyCaseAndWritesThemBackAsMemberNames) {
  LoadJournal();
  WriteFile(QStringLiteral("quintavel.json"), R"({"rules": [{"name": "r",
      "conditions": {"matchAll": true,
                     "conditions": [{"field": "payee", "op": "contains", "value": "x"}]},
      "actions": [{"type": "renamepayee", "value": "y"}]}]})");
  const auto loaded = WaitFor(repo_.LoadAsync());
  ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  ASSERT_EQ(loaded.Value().size(), 1u);
  const AutomationRule& rule = loaded.Value()[0];
  EXPECT_EQ(rule.Conditions.Conditions->at(0).Op, ConditionOperator::Contains);
  EXPECT_TRUE(rule.Conditions.Groups->empty());

  ASSERT_TRUE(WaitFor(repo_.SaveAsync(loaded.Value())).IsOk());
  const std::string text = ConfigText().toStdString();
  EXPECT_THAT(text, HasSubstr("\"op\": \"Contains\""));
  EXPECT_THAT(text, HasSubstr("\"field\": \"Payee\""));
  EXPECT_THAT(text, HasSubstr("\"type\": \"RenamePayee\""));
  // A group without subgroups stays without the key.
  EXPECT_THAT(text, ::testing::Not(HasSubstr("\"groups\"")));
}

TEST_F(RulesRepoTest, AnUnreadableFileFailsWithInvalidJson) {
  LoadJournal();
  WriteFile(QStringLiteral("quintavel.json"), R"({"rules": [}")");
  const auto loaded = WaitFor(repo_.LoadAsync());
  ASSERT_FALSE(loaded.IsOk());
  EXPECT_EQ(loaded.Error().Code, ErrorCode::RulesRepo::Load);
  EXPECT_THAT(loaded.Error().Message.toStdString(), StartsWith("Invalid JSON: "));
  EXPECT_GT(loaded.Error().Message.size(), 14);
}

TEST_F(RulesRepoTest, ARuleTheDomainCannotHoldMakesTheWholeLoadThrow) {
  LoadJournal();
  const char* const bad_rules[] = {
      R"({"rules": [{"name": "a", "conditions": {"matchAll": true, "conditions": []}, "actions": []},
                    {"name": "b", "conditions": {"matchAll": true, "conditions": [
                       {"field": "Payee", "op": "Resembles", "value": "x"}]}, "actions": []}]})",
      R"({"rules": [{"name": "a", "conditions": {"matchAll": true, "conditions": []},
                     "actions": [{"type": "Delete"}]}]})",
      R"({"rules": [{"name": "a", "actions": []}]})",
      R"({"rules": [{"name": "a", "conditions": {"matchAll": true, "conditions": []}}]})",
  };
  for (const char* text : bad_rules) {
    WriteFile(QStringLiteral("quintavel.json"), text);
    EXPECT_THROW(WaitFor(repo_.LoadAsync()), BadArgumentError) << text;
  }
}

}  // namespace
}  // namespace quintavel
