#include <gtest/gtest.h>

#include <QFile>
#include <optional>
#include <vector>

#include "Application/Services/HledgerRulesImporter.h"
#include "Domain/Entities/Record.h"
#include "Domain/Services/RecordMatcher.h"
#include "Support/TestPaths.h"

namespace quintavel {
namespace hledger_rules_importer_test {

using Matcher = HledgerRulesImporter::ParsedMatcher;

// What a converted rule says, in one comparable line.
struct RuleShape {
  QString Name;
  ConditionField Field = ConditionField::Payee;
  ConditionOperator Op = ConditionOperator::Contains;
  QString Value;
  QString Account;

  bool operator==(const RuleShape&) const = default;
};

void PrintTo(const RuleShape& r, std::ostream* os) {
  *os << r.Name.toStdString() << " {" << ConditionFieldName(r.Field).toStdString() << " "
      << static_cast<int>(r.Op) << " " << r.Value.toStdString() << " => " << r.Account.toStdString()
      << "}";
}

// Checks the fixed parts of the rule's shape on the way.
std::vector<RuleShape> Shapes(const std::vector<AutomationRule>& rules) {
  std::vector<RuleShape> shapes;
  for (const AutomationRule& rule : rules) {
    EXPECT_TRUE(rule.Conditions.MatchAll);
    EXPECT_TRUE(rule.Conditions.Groups->empty());
    EXPECT_EQ(rule.Conditions.Conditions->size(), 1u);
    EXPECT_EQ(rule.Actions->size(), 1u);
    if (rule.Conditions.Conditions->size() != 1 || rule.Actions->size() != 1) continue;
    const RuleCondition& condition = rule.Conditions.Conditions->front();
    const RuleAction& action = rule.Actions->front();
    EXPECT_EQ(action.Type, RuleActionType::SetCategory);
    EXPECT_FALSE(condition.Value2.has_value());
    shapes.push_back({rule.Name, condition.Field, condition.Op, condition.Value.value_or("?"),
                      action.Value.value_or("?")});
  }
  return shapes;
}

RuleShape Shape(const char* value, const char* account,
                ConditionOperator op = ConditionOperator::Contains,
                ConditionField field = ConditionField::Payee) {
  const QString v = QString::fromUtf8(value);
  const QString a = QString::fromUtf8(account);
  return {v + " -> " + a, field, op, v, a};
}

TEST(HledgerRulesImporterTest, ConvertsIfBlocksWithAccount2) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<RuleShape> rules;
  };
  const std::vector<Case> cases = {
      {"plain payee text",
       "if Coffee\n  account2 Expenses:Food\n",
       {Shape("Coffee", "Expenses:Food")}},
      {"memo regex",
       "if %memo ^ATM\n  account2 Expenses:Cash\n",
       {Shape("^ATM", "Expenses:Cash", ConditionOperator::MatchesRegex, ConditionField::Memo)}},
      {"keywords in any case",
       "IF Amazon\n\tACCOUNT2   Expenses:Shopping  \n",
       {Shape("Amazon", "Expenses:Shopping")}},
      {"indented if line", "  if Amazon\n    account2 Expenses:Shopping\n", {}},
      {"no account2", "if Coffee\n  comment morning\n", {}},
      {"account2 after a blank line", "if Coffee\n\n  account2 Expenses:Food\n", {}},
      {"account2 after a margin line", "if Coffee\nTea\n  account2 Expenses:Food\n", {}},
      {"last account2 wins",
       "if Coffee\n  account2 Expenses:Food\n  comment x\n  account2 Expenses:Coffee\n",
       {Shape("Coffee", "Expenses:Coffee")}},
      {"other field falls back to payee",
       "if %amount 12.50\n  account2 Expenses:Parking",
       {Shape("12.50", "Expenses:Parking")}},
      {"pattern and account trimmed",
       "if   Corner Shop \t \n  account2   Expenses:Food  \n",
       {Shape("Corner Shop", "Expenses:Food")}},
      {"blocks one after the other",
       "if Coffee\n  account2 Expenses:Food\nif Tea\n  account2 Expenses:Drinks\n",
       {Shape("Coffee", "Expenses:Food"), Shape("Tea", "Expenses:Drinks")}},
      {"if without a matcher on its line", "if\nCoffee\n  account2 Expenses:Food\n", {}},
      {"if table", "if,account2\nCoffee,Expenses:Food\n", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(Shapes(HledgerRulesImporter::Parse(text)), c.rules);
    // Files saved with "\r\n" line ends read the same, blank lines included.
    EXPECT_EQ(Shapes(HledgerRulesImporter::Parse(QString(text).replace("\n", "\r\n"))), c.rules);
  }
}

TEST(HledgerRulesImporterTest, AnAccountHoldingJournalTextIsToldApart) {
  for (const char* name :
       {"Expenses:Food", "assets:bank:savings", "Expenses:Eating Out", "Liabilities:Visa Card"}) {
    EXPECT_FALSE(HledgerRulesImporter::HoldsJournalSyntax(QString::fromUtf8(name))) << name;
  }
  for (const char* text : {"Expenses:Food  12.50", "Expenses:Food\t12.50", "Expenses:Food ; x",
                           "%account2", "(Expenses:Food)", "[Budget:Food]", "", "  "}) {
    EXPECT_TRUE(HledgerRulesImporter::HoldsJournalSyntax(QString::fromUtf8(text))) << text;
  }
}

TEST(HledgerRulesImporterTest, ReadsOnlyTheIfBlocksOfARealRulesFile) {
  QFile file(testing::TestDataPath("Infrastructure/Import/Fixtures/Hledger/bank.csv.rules"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());

  const std::vector<RuleShape> expected = {
      Shape("Coffee", "Expenses:Food:Coffee"),
      Shape("^ATM", "Expenses:Cash", ConditionOperator::MatchesRegex, ConditionField::Memo),
      Shape("Amazon", "Expenses:Shopping"),
      Shape("(?i)whole foods|trader joe", "Expenses:Groceries", ConditionOperator::MatchesRegex),
      Shape("12.50", "Expenses:Parking"),
  };
  EXPECT_EQ(Shapes(HledgerRulesImporter::Parse(text)), expected);
  EXPECT_EQ(Shapes(HledgerRulesImporter::Parse(QString(text).replace("\n", "\r\n"))), expected);
}

TEST(HledgerRulesImporterTest, ParseMatcherPicksFieldAndOperator) {
  struct Case {
    const char* text;
    Matcher expected;
  };
  const Case cases[] = {
      {"Coffee", {"Coffee", ConditionField::Payee, ConditionOperator::Contains}},
      {"^Coffee", {"^Coffee", ConditionField::Payee, ConditionOperator::MatchesRegex}},
      {"%description Whole Foods",
       {"Whole Foods", ConditionField::Payee, ConditionOperator::Contains}},
      {"%payee Shell", {"Shell", ConditionField::Payee, ConditionOperator::Contains}},
      {"%MEMO atm", {"atm", ConditionField::Memo, ConditionOperator::Contains}},
      {"%comment \\d{4}", {"\\d{4}", ConditionField::Memo, ConditionOperator::MatchesRegex}},
      {"%amount 12.50", {"12.50", ConditionField::Payee, ConditionOperator::Contains}},
      {"%memo", {"%memo", ConditionField::Payee, ConditionOperator::Contains}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HledgerRulesImporter::ParseMatcher(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

TEST(HledgerRulesImporterTest, LooksLikeRegexSpotsRegexSyntax) {
  for (const char* text : {"^ATM", "fee$", "a|b", "\\d+", "\\w", "a\\sb", "x(.*)", "x(.+)",
                           "[^0-9]", "[a-z]", "[0-9]"}) {
    EXPECT_TRUE(HledgerRulesImporter::LooksLikeRegex(QString::fromUtf8(text))) << text;
  }
  for (const char* text : {"Coffee", "12.50", "Joe's (cafe)", "a.b*", "[abc]", "d", ""}) {
    EXPECT_FALSE(HledgerRulesImporter::LooksLikeRegex(QString::fromUtf8(text))) << text;
  }
}

Record WithPayeeAndMemo(const QString& payee, const QString& memo) {
  Record record;
  record.Payee = payee;
  record.SetMemo(memo);
  return record;
}

// Imported patterns run through the rule matcher: a memo regex matches as written, and a
// pattern that would backtrack without end is stopped by the matcher's limits instead of hanging.
TEST(HledgerRulesImporterTest, ImportedPatternsRunUnderTheRuleMatchersLimits) {
  const std::vector<AutomationRule> rules = HledgerRulesImporter::Parse(
      "if %memo ^ATM\n  account2 Expenses:Cash\n\nif ^(a+)+$\n  account2 Expenses:Trap\n");
  ASSERT_EQ(rules.size(), 2u);

  EXPECT_TRUE(
      RecordMatcher::Matches(WithPayeeAndMemo("Bank", "ATM withdrawal"), rules[0].Conditions));
  EXPECT_FALSE(
      RecordMatcher::Matches(WithPayeeAndMemo("Bank", "Paid at ATM"), rules[0].Conditions));

  EXPECT_EQ(rules[1].Conditions.Conditions->front().Op, ConditionOperator::MatchesRegex);
  EXPECT_FALSE(
      RecordMatcher::Matches(WithPayeeAndMemo(QString(40, u'a') + u'b', ""), rules[1].Conditions));
  EXPECT_TRUE(RecordMatcher::Matches(WithPayeeAndMemo(QString(40, u'a'), ""), rules[1].Conditions));
}

}  // namespace hledger_rules_importer_test
}  // namespace quintavel
