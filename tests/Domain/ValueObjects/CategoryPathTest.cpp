#include <gtest/gtest.h>

#include "Domain/ValueObjects/CategoryPath.h"

namespace quintavel {
namespace {

TEST(CategoryPathTest, MapsCategoryAndIncomeNamesToTheirAccounts) {
  struct Case {
    QString name;
    bool is_income;
    bool is_virtual;
    QString expected;
  };
  const Case cases[] = {
      {"Food", false, false, "Expenses:Food"},
      {"  Food  ", false, false, "Expenses:Food"},
      {"Food", true, false, "Income:Food"},
      {"Groceries:Weekly", false, false, "Expenses:Groceries:Weekly"},
      {"Income:Salary", false, false, "Income:Salary"},
      {"INCOME:Bonus", false, false, "Income:Bonus"},
      {"Expenses:Rent", false, false, "Expenses:Rent"},
      {"expenses:Food", true, false, "Income:Food"},
      // Only one prefix is taken off.
      {"Expenses:Income:Food", false, false, "Expenses:Income:Food"},
      // The part after the prefix is not trimmed again.
      {"Income: Salary", false, false, "Income: Salary"},
      {"ready to assign", false, false, "Income:Ready to Assign"},
      {"Ready to Assign", true, false, "Income:Ready to Assign"},
      {"Expenses:Ready to Assign", false, false, "Income:Ready to Assign"},
      // Letter case is folded for A-Z only.
      {QString::fromUtf16(u"Ready to A\u017F\u017Fign"), false, false,
       QString::fromUtf16(u"Expenses:Ready to A\u017F\u017Fign")},
      {"", true, false, "Income:Ready to Assign"},
      {"", false, false, "Expenses:Uncategorized"},
      {QString(), false, false, "Expenses:Uncategorized"},
      {"Income:", false, false, "Income:Ready to Assign"},
      {"Expenses:  ", false, false, "Expenses:Uncategorized"},
      {"  ", false, true, "[Expenses:Uncategorized]"},
      {"Food", false, true, "[Expenses:Food]"},
      {"Salary", true, true, "[Income:Salary]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const AccountPath path = CategoryPath::For(c.name, c.is_income, c.is_virtual);
    EXPECT_EQ(path.ToString(), c.expected);
    EXPECT_EQ(path.IsVirtual(), c.is_virtual);
  }
}

TEST(CategoryPathTest, KeepsBlanksInsideTheNameAsSegmentText) {
  EXPECT_EQ(CategoryPath::For("Income: Salary").Segments(), QStringList({"Income", " Salary"}));
  EXPECT_EQ(CategoryPath::For("Dining Out").Segments(), QStringList({"Expenses", "Dining Out"}));
}

}  // namespace
}  // namespace quintavel
