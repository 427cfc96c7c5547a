#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Domain/Entities/AutomationRule.h"
#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/ConditionOperator.h"
#include "Domain/ValueObjects/RuleAction.h"
#include "Domain/ValueObjects/RuleActionType.h"
#include "Domain/ValueObjects/RuleCondition.h"

namespace quintavel {
namespace {

TEST(RuleValuesTest, EveryMemberReadsBackFromItsStoredNameAndNumber) {
  for (int number = 0; number <= 3; ++number) {
    const auto field = static_cast<ConditionField>(number);
    EXPECT_EQ(ConditionFieldFromName(ConditionFieldName(field)), field);
    EXPECT_EQ(ConditionFieldFromName(QString::number(number)), field);
  }
  for (int number = 0; number <= 9; ++number) {
    const auto op = static_cast<ConditionOperator>(number);
    EXPECT_EQ(ConditionOperatorFromName(ConditionOperatorName(op)), op);
    EXPECT_EQ(ConditionOperatorFromName(QString::number(number)), op);
  }
  for (int number = 0; number <= 4; ++number) {
    const auto type = static_cast<RuleActionType>(number);
    EXPECT_EQ(RuleActionTypeFromName(RuleActionTypeName(type)), type);
    EXPECT_EQ(RuleActionTypeFromName(QString::number(number)), type);
  }
  EXPECT_EQ(ConditionOperatorName(ConditionOperator::GreaterThanOrEqual), "GreaterThanOrEqual");
  EXPECT_EQ(RuleActionTypeName(RuleActionType::AddTag), "AddTag");
  EXPECT_EQ(ConditionFieldName(ConditionField::Memo), "Memo");
}

TEST(RuleValuesTest, StoredNamesAreReadIgnoringLetterCaseAndOtherTextIsRejected) {
  struct Case {
    QString text;
    std::optional<ConditionOperator> expected;
  };
  const Case cases[] = {
      {"between", ConditionOperator::Between},
      {"MATCHESREGEX", ConditionOperator::MatchesRegex},
      {"  lessThanOrEqual ", ConditionOperator::LessThanOrEqual},
      {"008", ConditionOperator::LessThanOrEqual},
      {" 9 ", ConditionOperator::Between},
      {"10", std::nullopt},  // a number that names no member
      {"-1", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"Greater Than", std::nullopt},
      {"Equals,Contains", std::nullopt},
      // Only A-Z fold: a dotless i does not stand for "I".
      {QString::fromUtf16(u"Conta\u0131ns"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ConditionOperatorFromName(c.text), c.expected);
  }
  EXPECT_EQ(ConditionFieldFromName(u"category"), ConditionField::Category);
  EXPECT_EQ(ConditionFieldFromName(u"Tag"), std::nullopt);
  EXPECT_EQ(RuleActionTypeFromName(u"setaccount"), RuleActionType::SetAccount);
  EXPECT_EQ(RuleActionTypeFromName(u"5"), std::nullopt);
}

TEST(RuleValuesTest, ConditionsAndActionsCompareEveryMemberByValue) {
  const RuleCondition condition{ConditionField::Amount, ConditionOperator::Between, "-100", "-20"};
  EXPECT_EQ(condition, (RuleCondition{ConditionField::Amount, ConditionOperator::Between,
                                      QStringLiteral("-100"), QStringLiteral("-20")}));
  EXPECT_NE(condition,
            (RuleCondition{ConditionField::Amount, ConditionOperator::Between, "-100", "-2"}));
  EXPECT_NE(condition,
            (RuleCondition{ConditionField::Amount, ConditionOperator::Between, "-100", {}}));
  EXPECT_NE(condition,
            (RuleCondition{ConditionField::Payee, ConditionOperator::Between, "-100", "-20"}));
  // Texts compare ordinally.
  EXPECT_NE((RuleCondition{ConditionField::Payee, ConditionOperator::Equals, "Shop"}),
            (RuleCondition{ConditionField::Payee, ConditionOperator::Equals, "shop"}));
  // An empty value is a value; only an absent one is absent.
  EXPECT_NE((RuleCondition{ConditionField::Payee, ConditionOperator::Equals, ""}),
            (RuleCondition{ConditionField::Payee, ConditionOperator::Equals, std::nullopt}));

  EXPECT_EQ((RuleAction{RuleActionType::Clear, {}}), (RuleAction{RuleActionType::Clear, {}}));
  EXPECT_NE((RuleAction{RuleActionType::AddTag, "a"}), (RuleAction{RuleActionType::AddTag, "b"}));
  EXPECT_NE((RuleAction{RuleActionType::AddTag, ""}), (RuleAction{RuleActionType::AddTag, {}}));
}

TEST(RuleValuesTest, GroupsAndRulesCompareTheirListsByIdentity) {
  const RuleCondition condition{ConditionField::Payee, ConditionOperator::Contains, "shop"};
  const auto conditions = std::make_shared<const std::vector<RuleCondition>>(1, condition);
  const auto look_alike = std::make_shared<const std::vector<RuleCondition>>(1, condition);
  const ConditionGroup group{true, conditions};

  EXPECT_EQ(group, (ConditionGroup{true, conditions}));
  EXPECT_NE(group, (ConditionGroup{true, look_alike}));
  EXPECT_NE(group, (ConditionGroup{false, conditions}));
  // The defaults share one empty list each.
  EXPECT_EQ(ConditionGroup{}, ConditionGroup{});
  EXPECT_NE(ConditionGroup{},
            (ConditionGroup{true, std::make_shared<const std::vector<RuleCondition>>()}));

  const auto actions = std::make_shared<const std::vector<RuleAction>>(
      1, RuleAction{RuleActionType::SetCategory, "Food"});
  const AutomationRule rule{"Shops", group, actions};
  AutomationRule renamed = rule;
  renamed.Name = "Stores";
  EXPECT_EQ(rule, (AutomationRule{"Shops", ConditionGroup{true, conditions}, actions}));
  EXPECT_NE(rule, renamed);
  EXPECT_NE(rule, (AutomationRule{"Shops", ConditionGroup{true, look_alike}, actions}));
  EXPECT_NE(rule, (AutomationRule{"Shops", group,
                                  std::make_shared<const std::vector<RuleAction>>(*actions)}));
}

TEST(RuleValuesTest, PrintInTheRecordStyle) {
  const RuleCondition condition{ConditionField::Payee, ConditionOperator::Contains, "amazon"};
  EXPECT_EQ(condition.ToString(),
            "RuleCondition { Field = Payee, Op = Contains, Value = amazon, Value2 =  }");
  EXPECT_EQ((RuleAction{RuleActionType::Clear, {}}).ToString(),
            "RuleAction { Type = Clear, Value =  }");

  const ConditionGroup inner{false};
  const ConditionGroup group{true, std::make_shared<const std::vector<RuleCondition>>(1, condition),
                             std::make_shared<const std::vector<ConditionGroup>>(1, inner)};
  EXPECT_EQ(group.ToString(),
            "ConditionGroup { MatchAll = True, Conditions = [RuleCondition { Field = Payee, "
            "Op = Contains, Value = amazon, Value2 =  }], Groups = [ConditionGroup { "
            "MatchAll = False, Conditions = [], Groups = [] }] }");

  const AutomationRule rule{"Tag it", ConditionGroup{},
                            std::make_shared<const std::vector<RuleAction>>(
                                1, RuleAction{RuleActionType::AddTag, "reviewed"})};
  EXPECT_EQ(rule.ToString(),
            "AutomationRule { Name = Tag it, Conditions = ConditionGroup { MatchAll = True, "
            "Conditions = [], Groups = [] }, Actions = [RuleAction { Type = AddTag, "
            "Value = reviewed }] }");
}

}  // namespace
}  // namespace quintavel
