/*
 * Runs lists of automation rules over one fixed bank row through ImportRulePreview::Apply and
 * checks the payee, memo and category it reports. When and Do build the rules, BankRow builds the
 * record they act on, and a table pairs each rule list with its outcome. An empty payee in the
 * outcome means that no rule changed it, while the category falls back to the one the bank gave.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Application/Services/ImportRulePreview.h"
#include "Domain/Entities/Record.h"

namespace quintavel::testing {
namespace import_rule_preview_test {

Posting At(const QString& account, const char* amount) {
  return Posting{.Account = AccountPath(account),
                 .Amount = Money(Decimal::Parse(QString::fromLatin1(amount)), "$")};
}

// A bank row as the review makes it a record: the bank's account and an uncategorised side.
Record BankRow(const QString& payee) {
  Record record;
  record.Payee = payee;
  record.Date = QDate(2024, 3, 5);
  record.Id = RecordId::NewV7();
  // Apply is told that Assets:Checking is the bank's account, which leaves the second posting as
  // the side a category rule replaces.
  return record.WithPostings({At("Assets:Checking", "-12"), At("Expenses:Uncategorized", "12")});
}

AutomationRule When(ConditionOperator op, const QString& payee, std::vector<RuleAction> actions) {
  ConditionGroup conditions;
  // Conditions and actions sit behind shared pointers to const vectors, so each list has to be
  // complete before it is wrapped.
  conditions.Conditions = std::make_shared<const std::vector<RuleCondition>>(
      std::vector<RuleCondition>{{.Field = ConditionField::Payee, .Op = op, .Value = payee}});
  return AutomationRule{.Name = payee,
                        .Conditions = conditions,
                        .Actions = std::make_shared<const std::vector<RuleAction>>(actions)};
}

RuleAction Do(RuleActionType type, const QString& value) {
  return RuleAction{.Type = type, .Value = value};
}

TEST(ImportRulePreviewTest, RulesRunInOrderAndTheCategoryIsShownAsTheRowNamesIt) {
  struct Case {
    const char* name;
    std::vector<AutomationRule> rules;
    // The bank's own word for the row, expected back when no rule sets a category.
    std::optional<QString> bank_category;
    ImportRuleOutcome expected;
  };
  // In the first case the first rule turns "AMZN Mktp 123" into "Amazon", and only then does the
  // second rule's Equals match, so Books replaces Home. Tested against the bank's payee, the
  // second rule would not match and Home would stay. Categories are shown in two ways: an expense
  // by its bare name, such as Food, and income or asset accounts with their root, so that they
  // cannot be taken for expenses.
  const std::vector<Case> cases = {
      {"a later rule sees what an earlier one made",
       {When(ConditionOperator::Contains, "AMZN",
             {Do(RuleActionType::RenamePayee, "Amazon"), Do(RuleActionType::SetCategory, "Home")}),
        When(ConditionOperator::Equals, "Amazon", {Do(RuleActionType::SetCategory, "Books")})},
       std::nullopt,
       {.Payee = "Amazon", .Memo = std::nullopt, .Category = "Books"}},
      {"an expense category by its name",
       {When(ConditionOperator::Contains, "AMZN", {Do(RuleActionType::SetCategory, "Food")})},
       std::nullopt,
       {.Payee = std::nullopt, .Memo = std::nullopt, .Category = "Food"}},
      {"an income category with its root",
       {When(ConditionOperator::Contains, "AMZN",
             {Do(RuleActionType::SetCategory, "Income:Refunds")})},
       std::nullopt,
       {.Payee = std::nullopt, .Memo = std::nullopt, .Category = "Income:Refunds"}},
      {"an account the money goes to, whole",
       {When(ConditionOperator::Contains, "AMZN",
             {Do(RuleActionType::SetCategory, "Assets:Savings")})},
       std::nullopt,
       {.Payee = std::nullopt, .Memo = std::nullopt, .Category = "Assets:Savings"}},
      {"no matching rule leaves the bank's category",
       {When(ConditionOperator::Equals, "Grocer", {Do(RuleActionType::SetCategory, "Food")})},
       QString("Shopping"),
       {.Payee = std::nullopt, .Memo = std::nullopt, .Category = "Shopping"}},
      {"uncategorised without a bank category shows none",
       {},
       std::nullopt,
       {.Payee = std::nullopt, .Memo = std::nullopt, .Category = std::nullopt}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh row, so a rename in one case cannot make a rule match in the next.
    const ImportRuleOutcome outcome = ImportRulePreview::Apply(BankRow("AMZN Mktp 123"), c.rules,
                                                               "Assets:Checking", c.bank_category);
    EXPECT_EQ(outcome.Payee, c.expected.Payee) << c.name;
    EXPECT_EQ(outcome.Memo, c.expected.Memo) << c.name;
    EXPECT_EQ(outcome.Category, c.expected.Category) << c.name;
  }
}

}  // namespace import_rule_preview_test
}  // namespace quintavel::testing
