/*
 * Pins down which records a rule condition, or a nested group of conditions, selects. Small
 * builders turn account paths, amount strings and condition values into records and conditions,
 * and tables of cases pass these to RecordMatcher::Matches, or to MatchesAmount and
 * IsCaseSensitive where one rule is to be seen alone. Text conditions depend on the field lookup
 * and on the letter case of the condition's value; amount conditions depend on the record's total,
 * or on the account it is seen from, and on how the value is read as a number. The locale fixture
 * changes the process-wide default QLocale, so it must put the old one back for the tests that run
 * after it.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/Services/RecordMatcher.h"

namespace quintavel {
namespace {

// An account in square brackets, such as "[Budget:Food]", gives a virtual posting. Without an
// amount the posting keeps its default Amount, which the record total test needs for a posting
// that moves nothing.
Posting MakePosting(const QString& account, std::optional<QString> amount = std::nullopt,
                    const QString& commodity = "$") {
  Posting posting;
  posting.Account = AccountPath(account);
  if (amount) posting.Amount = Money(Decimal::Parse(*amount), commodity);
  return posting;
}

// The memo is handed on as an optional, so an absent memo and an empty one stay two different
// records. The memo conditions give different answers for the two.
Record MakeRecord(const QString& payee, std::vector<Posting> postings = {},
                  std::optional<QString> memo = std::nullopt) {
  Record record;
  record.Payee = payee;
  record.SetMemo(std::move(memo));
  // WithPostings answers the record that carries the postings, so its result has to be returned
  // and not the local variable.
  return record.WithPostings(std::move(postings));
}

// The arguments are in the member order of the aggregate. value2 is the second bound of Between;
// conditions with one operand leave it absent.
RuleCondition Condition(ConditionField field, ConditionOperator op, std::optional<QString> value,
                        std::optional<QString> value2 = std::nullopt) {
  return RuleCondition{field, op, std::move(value), std::move(value2)};
}

// Builds lists that may be empty but are never null; the null cases below spell out ConditionGroup
// directly for that reason. The lists are const and held by shared pointers, so a group such as
// any_passing can be placed in several cases without its conditions being copied again.
ConditionGroup Group(bool match_all, std::vector<RuleCondition> conditions,
                     std::vector<ConditionGroup> groups = {}) {
  return ConditionGroup{match_all,
                        std::make_shared<const std::vector<RuleCondition>>(std::move(conditions)),
                        std::make_shared<const std::vector<ConditionGroup>>(std::move(groups))};
}

// Both constants look at the payee, so their names hold only for a record whose payee is "Shop". A
// group test that uses another payee would turn the expected results around.
const RuleCondition kPasses = Condition(ConditionField::Payee, ConditionOperator::Equals, "Shop");
const RuleCondition kFails = Condition(ConditionField::Payee, ConditionOperator::Equals, "Cafe");

// Conditions and subgroups of one group count as a single list of verdicts, joined by "and" when
// match_all is set and by "or" otherwise. An empty list therefore gives the neutral answer: true
// for match all, false for match any.
TEST(RecordMatcherTest, GroupsCombineConditionsAndNestedGroups) {
  const Record record = MakeRecord("Shop");
  // Both groups mix a passing and a failing condition, so the flag alone decides: false or true is
  // true here, true and false is false in the next group.
  const ConditionGroup any_passing = Group(false, {kFails, kPasses});
  const ConditionGroup all_failing = Group(true, {kPasses, kFails});
  struct Case {
    const char* name;
    ConditionGroup group;
    bool expected;
  };
  // The default group gives the same answer as an empty match-all group: it selects the record. In
  // "three levels, innermost decides" the inner group is true and false, so false; the middle one
  // is false or false, so false; the outer one is true and false, so false. Dropping kFails from
  // the inner group turns all three levels to true.
  const Case cases[] = {
      {"empty, match all", Group(true, {}), true},
      {"empty, match any", Group(false, {}), false},
      {"default group", ConditionGroup{}, true},
      {"all of passing", Group(true, {kPasses, kPasses}), true},
      {"all with one failing", all_failing, false},
      {"any with one passing", any_passing, true},
      {"any of failing", Group(false, {kFails, kFails}), false},
      {"any: failing condition, matching subgroup", Group(false, {kFails}, {any_passing}), true},
      {"any: failing condition, failing subgroup", Group(false, {kFails}, {all_failing}), false},
      {"all: passing condition, failing subgroup", Group(true, {kPasses}, {all_failing}), false},
      {"all: passing condition and subgroups",
       Group(true, {kPasses}, {any_passing, Group(true, {})}), true},
      {"all: no conditions, one failing subgroup", Group(true, {}, {any_passing, all_failing}),
       false},
      {"any: no conditions, one matching subgroup", Group(false, {}, {all_failing, any_passing}),
       true},
      {"three levels, innermost decides",
       Group(true, {kPasses}, {Group(false, {kFails}, {Group(true, {kPasses, kFails})})}), false},
      {"three levels, innermost matches",
       Group(true, {kPasses}, {Group(false, {kFails}, {Group(true, {kPasses})})}), true},
      {"null lists count as empty", ConditionGroup{false, nullptr, nullptr}, false},
      {"null lists count as empty, match all", ConditionGroup{true, nullptr, nullptr}, true},
  };
  for (const Case& c : cases) {
    // The cases share one assertion, so a failure would point to the same place for each of them.
    // The trace adds the case name and lasts until the end of the iteration.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordMatcher::Matches(record, c.group), c.expected);
  }
}

// The value of the condition, not the payee, decides the case rule: a value with both upper and
// lower case letters is compared exactly, any other ignores case. "amazon" is all lower case and
// finds "AMAZON MKTPLACE"; "Amazon" is mixed and does not.
TEST(RecordMatcherTest, TextConditionsCompareTheFieldWithSmartCase) {
  struct Case {
    QString payee;
    ConditionOperator op;
    std::optional<QString> value;
    bool expected;
  };
  // Escapes in a UTF-16 literal give the same letters whatever encoding the compiler assumes for
  // the source. fromUtf16 without a length reads up to the terminating zero.
  const auto fold = [](const char16_t* text) { return QString::fromUtf16(text); };
  // Regular expressions follow the same case rule: "^(uber|lyft)" has no capital and so matches
  // "Uber", while "^(Uber|Lyft) trip" is mixed and its "trip" does not meet "Trip". The pattern
  // "(" is malformed and has to count as no match, not as an error.
  const Case cases[] = {
      {"AMAZON MKTPLACE", ConditionOperator::Contains, "amazon", true},
      {"AMAZON MKTPLACE", ConditionOperator::Contains, "Amazon", false},
      {"Coffee Shop", ConditionOperator::Contains, "coffee", true},
      {"Coffee Shop", ConditionOperator::Contains, "COFFEE", true},
      {"COFFEE SHOP", ConditionOperator::Contains, "Coffee", false},
      {"Coffee Shop", ConditionOperator::Contains, "Coffee", true},
      // Letters beyond ASCII count for the smart case and fold when it is off.
      {fold(u"CAF\u00c9 PARIS"), ConditionOperator::StartsWith, fold(u"caf\u00e9"), true},
      {fold(u"CAF\u00c9 PARIS"), ConditionOperator::StartsWith, fold(u"Caf\u00e9"), false},
      {"Coffee Shop", ConditionOperator::Equals, "coffee shop", true},
      {"Coffee Shop", ConditionOperator::Equals, "coffee", false},
      {"Coffee Shop", ConditionOperator::StartsWith, "COFFEE", true},
      {"Coffee Shop", ConditionOperator::StartsWith, "shop", false},
      {"Coffee Shop", ConditionOperator::EndsWith, "shop", true},
      {"Coffee Shop", ConditionOperator::EndsWith, "Coffee Shop!", false},
      {"Uber Trip", ConditionOperator::MatchesRegex, "^(uber|lyft)", true},
      {"Uber Trip", ConditionOperator::MatchesRegex, "^(Uber|Lyft) trip", false},
      {"Uber Trip", ConditionOperator::MatchesRegex, "(", false},
      // An empty value occurs in every text, the empty payee included.
      {"Coffee Shop", ConditionOperator::Contains, "", true},
      {"", ConditionOperator::Contains, "", true},
      {"", ConditionOperator::StartsWith, "", true},
      {"", ConditionOperator::EndsWith, "", true},
      {"", ConditionOperator::Equals, "", true},
      {"", ConditionOperator::Equals, "x", false},
      // An absent value matches nothing.
      {"Coffee Shop", ConditionOperator::Contains, std::nullopt, false},
      // Numeric operators never match a text.
      {"5", ConditionOperator::Equals, "5", true},
      {"5", ConditionOperator::GreaterThan, "1", false},
      {"5", ConditionOperator::LessThanOrEqual, "9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        (c.payee + " / " + ConditionOperatorName(c.op) + " / " + c.value.value_or("<none>"))
            .toStdString());
    EXPECT_EQ(RecordMatcher::Matches(MakeRecord(c.payee),
                                     Condition(ConditionField::Payee, c.op, c.value)),
              c.expected);
  }
}

// The payee "5" would lie between 1 and 9 if it were read as a number, so the false result can
// only come from the operator not applying to text.
TEST(RecordMatcherTest, BetweenOnATextFieldDoesNotMatch) {
  EXPECT_FALSE(RecordMatcher::Matches(
      MakeRecord("5"), Condition(ConditionField::Payee, ConditionOperator::Between, "1", "9")));
}

TEST(RecordMatcherTest, MemoAndCategoryConditionsReadTheirFields) {
  // The four records differ in what they lack: food has a memo and a category, no_memo has no memo
  // at all, transfer has an empty memo and no expense posting, and virtual_only has its expense
  // account only in brackets.
  const Record food = MakeRecord(
      "Shop", {MakePosting("Expenses:Food:Groceries", "12"), MakePosting("Assets:Bank", "-12")},
      "weekly shop");
  const Record no_memo = MakeRecord("Shop", {MakePosting("Expenses:Food", "5")});
  const Record transfer =
      MakeRecord("Move", {MakePosting("Assets:Bank", "5"), MakePosting("Assets:Cash", "-5")}, "");
  const Record virtual_only = MakeRecord("Budget", {MakePosting("[Expenses:Food]", "5")});

  EXPECT_TRUE(RecordMatcher::Matches(
      food, Condition(ConditionField::Memo, ConditionOperator::Contains, "WEEKLY")));
  EXPECT_FALSE(RecordMatcher::Matches(
      no_memo, Condition(ConditionField::Memo, ConditionOperator::Equals, "")));
  // Every text contains the empty text, so this fails only because an absent memo is no text at
  // all. The same value against the empty memo of transfer does match.
  EXPECT_FALSE(RecordMatcher::Matches(
      no_memo, Condition(ConditionField::Memo, ConditionOperator::Contains, "")));
  EXPECT_TRUE(RecordMatcher::Matches(
      transfer, Condition(ConditionField::Memo, ConditionOperator::Equals, "")));

  // The category is the display name: the path without its root.
  EXPECT_TRUE(RecordMatcher::Matches(
      no_memo, Condition(ConditionField::Category, ConditionOperator::Equals, "Food")));
  EXPECT_TRUE(RecordMatcher::Matches(
      food, Condition(ConditionField::Category, ConditionOperator::Equals, "food:groceries")));
  // The root is not part of the compared text, so a rule that spells out "Expenses:" finds
  // nothing. The category of this record reads "Food:Groceries".
  EXPECT_FALSE(RecordMatcher::Matches(
      food, Condition(ConditionField::Category, ConditionOperator::Equals, "Expenses:Food")));
  EXPECT_FALSE(RecordMatcher::Matches(
      transfer, Condition(ConditionField::Category, ConditionOperator::Contains, "")));
  // Virtual postings do not make a category.
  EXPECT_FALSE(RecordMatcher::Matches(
      virtual_only, Condition(ConditionField::Category, ConditionOperator::Contains, "")));

  EXPECT_EQ(RecordMatcher::GetFieldValue(food, ConditionField::Payee), "Shop");
  EXPECT_EQ(RecordMatcher::GetFieldValue(food, ConditionField::Memo), "weekly shop");
  EXPECT_EQ(RecordMatcher::GetFieldValue(no_memo, ConditionField::Memo), std::nullopt);
  EXPECT_EQ(RecordMatcher::GetFieldValue(food, ConditionField::Category), "Food:Groceries");
  EXPECT_EQ(RecordMatcher::GetFieldValue(transfer, ConditionField::Category), std::nullopt);
  // An amount has no text form here, although the record has postings with amounts. Amount
  // conditions are compared as decimals instead, and a text operator finds nothing to work on.
  EXPECT_EQ(RecordMatcher::GetFieldValue(food, ConditionField::Amount), std::nullopt);
}

// One letter of each kind is required within the same text, wherever it stands: "cOFFEE" is
// case-sensitive just as "Coffee" is. Digits, signs and blanks count for neither side, so "123 -
// !" ignores case like the empty text.
TEST(RecordMatcherTest, SmartCaseNeedsBothAnUpperAndALowerCaseLetter) {
  struct Case {
    QString text;
    bool expected;
  };
  const Case cases[] = {
      {"coffee", false},
      {"COFFEE", false},
      {"Coffee", true},
      {"cOFFEE", true},
      {"123 - !", false},
      {"", false},
      {QString::fromUtf16(u"\u00c9COLE"), false},
      {QString::fromUtf16(u"\u00c9cole"), true},
      {QString::fromUtf16(u"\u0394\u03b4"), true},  // Greek
      // A title-case letter is neither.
      {QString::fromUtf16(u"\u01c5a"), false},
      // Judged per UTF-16 unit: a letter outside the basic plane is two surrogates, not a letter.
      {QString::fromUtf16(u"\U0001D400a"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(RecordMatcher::IsCaseSensitive(c.text), c.expected);
  }
}

// The amount is passed straight to MatchesAmount, so no record total and no account has a part in
// the result.
TEST(RecordMatcherTest, AmountConditionsCompareSignedDecimals) {
  const Decimal amount = Decimal::Parse(u"-45.50");
  struct Case {
    ConditionOperator op;
    std::optional<QString> value;
    std::optional<QString> value2;
    bool expected;
  };
  // Bounds and limits are compared with their signs: -100 <= -45.50 <= -20 holds, while the
  // reversed pair would need -20 <= -45.50. Trailing zeros do not matter, so "-45.500" equals
  // -45.50. The values "$-50" and "-5e1" are tried with GreaterThan because -45.50 > -50 would be
  // true if either were read as -50; false shows that the text was refused.
  const Case cases[] = {
      {ConditionOperator::Between, "-100", "-20", true},
      {ConditionOperator::Between, "-100", std::nullopt, false},
      {ConditionOperator::Between, "-45.5", "-45.50", true},  // both bounds included
      {ConditionOperator::Between, "-20", "-100", false},     // reversed bounds
      {ConditionOperator::Between, "-100", "x", false},
      {ConditionOperator::Equals, "-45.5", std::nullopt, true},
      {ConditionOperator::Equals, "-45.500", std::nullopt, true},
      {ConditionOperator::Equals, "45.50", std::nullopt, false},  // no absolute value
      {ConditionOperator::LessThan, "-45.5", std::nullopt, false},
      {ConditionOperator::LessThanOrEqual, "-45.5", std::nullopt, true},
      {ConditionOperator::LessThan, "-20", std::nullopt, true},
      {ConditionOperator::GreaterThan, "-50", std::nullopt, true},
      {ConditionOperator::GreaterThan, "-45.5", std::nullopt, false},
      {ConditionOperator::GreaterThanOrEqual, "-45.50", std::nullopt, true},
      {ConditionOperator::GreaterThan, "50", std::nullopt, false},
      // Text operators match no amount.
      {ConditionOperator::Contains, "5", std::nullopt, false},
      {ConditionOperator::StartsWith, "-45", std::nullopt, false},
      {ConditionOperator::EndsWith, "50", std::nullopt, false},
      {ConditionOperator::MatchesRegex, ".*", std::nullopt, false},
      // Not a number.
      {ConditionOperator::Equals, std::nullopt, std::nullopt, false},
      {ConditionOperator::Equals, "", std::nullopt, false},
      {ConditionOperator::Equals, "about 45", std::nullopt, false},
      {ConditionOperator::GreaterThan, "$-50", std::nullopt, false},
      {ConditionOperator::GreaterThan, "-5e1", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((ConditionOperatorName(c.op) + " " + c.value.value_or("<none>") + " " +
                  c.value2.value_or("<none>"))
                     .toStdString());
    EXPECT_EQ(RecordMatcher::MatchesAmount(
                  amount, Condition(ConditionField::Amount, c.op, c.value, c.value2)),
              c.expected);
  }
}

TEST(RecordMatcherTest, AmountConditionsLookAtTheRecordTotalWithoutItsCommodity) {
  // The real postings add up to 45.50 - 45.50 - 45.50 = -45.50, which is not zero, so the total
  // itself is compared. The bracketed posting must stay out: with its -999 the total would be
  // -1044.50 and miss both conditions. The conditions name no commodity, yet they apply to amounts
  // in EUR.
  const Record record = MakeRecord(
      "Shop",
      {MakePosting("Expenses:Food", "45.50", "EUR"), MakePosting("Assets:Bank", "-45.50", "EUR"),
       MakePosting("Assets:Bank", "-45.50", "EUR"), MakePosting("[Budget:Food]", "-999", "EUR")});
  EXPECT_TRUE(RecordMatcher::Matches(
      record, Condition(ConditionField::Amount, ConditionOperator::Between, "-100", "-20")));
  EXPECT_TRUE(RecordMatcher::Matches(
      record, Condition(ConditionField::Amount, ConditionOperator::Equals, "-45.5")));
  // A record whose postings lack amounts totals 0.
  EXPECT_TRUE(
      RecordMatcher::Matches(MakeRecord("Shop", {MakePosting("Expenses:Food")}),
                             Condition(ConditionField::Amount, ConditionOperator::Equals, "0")));
}

// A balanced record totals 0: an amount rule looks at what it moves on the account it is seen
// from, or on its bank account, as a register shows it.
TEST(RecordMatcherTest, AmountConditionsOfABalancedRecordLookAtItsOwnAccount) {
  // The total is 120.00 - 120.00 = 0, which would meet neither of the two conditions below. Seen
  // from the bank the amount is -120, below -100; seen from the expense account it is 120, above
  // 100.
  const Record groceries = MakeRecord(
      "Shop", {MakePosting("Expenses:Food", "120.00"), MakePosting("Assets:Bank", "-120.00")});
  const RuleCondition below =
      Condition(ConditionField::Amount, ConditionOperator::LessThan, "-100");
  const RuleCondition above =
      Condition(ConditionField::Amount, ConditionOperator::GreaterThan, "100");
  // With no account given, the bank posting is the one looked at.
  EXPECT_TRUE(RecordMatcher::Matches(groceries, below));
  // The account is found without regard to case: "assets:bank" stands for "Assets:Bank".
  EXPECT_TRUE(RecordMatcher::Matches(groceries, below, QStringLiteral("assets:bank")));
  EXPECT_FALSE(RecordMatcher::Matches(groceries, above, QStringLiteral("Assets:Bank")));
  EXPECT_TRUE(RecordMatcher::Matches(groceries, above, QStringLiteral("Expenses:Food")));
  // A transfer seen from either of its accounts.
  const Record transfer = MakeRecord(
      "Move", {MakePosting("Assets:Savings", "500"), MakePosting("Assets:Bank", "-500")});
  const RuleCondition between =
      Condition(ConditionField::Amount, ConditionOperator::Between, "-600", "-400");
  // The condition sits in a group here, so the account must also reach the conditions inside it.
  // The bank side is -500 and lies within -600 and -400; the savings side is +500 and does not.
  EXPECT_TRUE(
      RecordMatcher::Matches(transfer, Group(true, {between}), QStringLiteral("Assets:Bank")));
  EXPECT_FALSE(
      RecordMatcher::Matches(transfer, Group(true, {between}), QStringLiteral("Assets:Savings")));
}

TEST(RecordMatcherTest, RuleNumbersAcceptTheOrdinaryAmountForms) {
  struct Case {
    QString value;
    QString amount;
  };
  // Blanks around the number are ignored, a minus may trail it, and commas between groups of
  // digits are dropped: "12 -" reads as -12 and "-1,234.5" as -1234.5. The entry with 28 decimals
  // has to match digit for digit, which a detour through a double could not deliver.
  const Case cases[] = {
      {" -45.50 ", "-45.50"},
      {"45.50-", "-45.50"},
      {"+12", "12"},
      {"\t12\n", "12"},
      {"12 -", "-12"},
      {"-1,234.5", "-1234.5"},
      {"1,234,567", "1234567"},
      {".5", "0.5"},
      {"5.", "5"},
      {"007", "7"},
      {"0.1234567890123456789012345678", "0.1234567890123456789012345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    EXPECT_TRUE(RecordMatcher::MatchesAmount(
        Decimal::Parse(c.amount),
        Condition(ConditionField::Amount, ConditionOperator::Equals, c.value)));
  }
  // Any number is equal to, greater than or less than 5, so a value that was read as a number
  // would match with one of the three operators. All three being false proves that the text was
  // refused. This also shows that the 29-digit value is not clipped to some largest number, since
  // 5 would still be less than that.
  for (const QString& value : {QString("- 5"), QString("-5-"), QString("--5"), QString(",5"),
                               QString("1.2.3"), QString("1,2.3.4"), QString("5 5x"), QString("-"),
                               QString("."), QString("99999999999999999999999999999")}) {
    SCOPED_TRACE(value.toStdString());
    for (ConditionOperator op :
         {ConditionOperator::Equals, ConditionOperator::GreaterThan, ConditionOperator::LessThan}) {
      EXPECT_FALSE(RecordMatcher::MatchesAmount(Decimal::Parse(u"5"),
                                                Condition(ConditionField::Amount, op, value)));
    }
  }
}

// Runs with a non-English default locale and restores the previous one afterwards.
class RecordMatcherLocaleTest : public ::testing::Test {
 protected:
  // GoogleTest calls this even when a fatal assertion ended the test early, so a changed locale
  // does not leak into later tests.
  void TearDown() override { QLocale::setDefault(saved_); }

  static bool AmountEquals(const QString& value, const char16_t* amount) {
    return RecordMatcher::MatchesAmount(
        Decimal::Parse(amount),
        Condition(ConditionField::Amount, ConditionOperator::Equals, value));
  }

 private:
  // A default-constructed QLocale takes over the current default. The member is built with the
  // fixture, before the test body sets another locale, and each test gets a fixture of its own.
  QLocale saved_;
};

TEST_F(RecordMatcherLocaleTest, InvariantNumbersMeanTheSameInEveryLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The German readings below mean something only if the German separators are in force, so the
  // test stops here otherwise.
  ASSERT_EQ(QLocale().decimalPoint(), ",");
  // The invariant form is tried before that of the locale: "1.5" stays one and a half and "1,500"
  // is 1500, although German would read the comma as the decimal point. "45,50" gives 45.50 and
  // not 4550, so a comma followed by two digits is not taken for an invariant group separator.
  EXPECT_TRUE(AmountEquals("-1,234.50", u"-1234.50"));
  EXPECT_TRUE(AmountEquals("1.5", u"1.5"));
  EXPECT_TRUE(AmountEquals("1,500", u"1500"));
  // Not in the invariant form: read in the German form.
  EXPECT_TRUE(AmountEquals("-1.234,50", u"-1234.50"));
  EXPECT_TRUE(AmountEquals("45,50", u"45.50"));
  EXPECT_TRUE(AmountEquals("45,50-", u"-45.50"));
  EXPECT_FALSE(AmountEquals("45,50", u"4550"));
  EXPECT_FALSE(AmountEquals("1,2,3", u"1.23"));

  // The same text that matched under German no longer does, so the locale in force at the time of
  // the call counts, not one remembered from an earlier call.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_FALSE(AmountEquals("-1.234,50", u"-1234.50"));
  EXPECT_TRUE(AmountEquals("-1,234.50", u"-1234.50"));
}

TEST_F(RecordMatcherLocaleTest, LocaleFormsWithSpecialSeparatorsAndSigns) {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // The separator is taken from QLocale because the kind of blank depends on the locale data. It
  // must not be a comma, or the text built from it would no longer be a French form.
  const QString group = QLocale().groupSeparator();
  ASSERT_NE(group, ",");
  EXPECT_TRUE(AmountEquals("1" + group + "234,5", u"1234.5"));
  // People type a plain blank for the no-break blank French groups digits with.
  EXPECT_TRUE(AmountEquals("-1 234,5", u"-1234.5"));

  QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
  // The minus sign comes from the locale data and need not be the plain hyphen, so both the
  // locale's sign and the hyphen are tried.
  const QString minus = QLocale().negativeSign();
  EXPECT_TRUE(AmountEquals(minus + "45,5", u"-45.5"));
  EXPECT_TRUE(AmountEquals("-45,5", u"-45.5"));
}

}  // namespace
}  // namespace quintavel
