#include <gtest/gtest.h>

#include <vector>

#include "Application/Services/BudgetCategoryNames.h"
#include "Support/ScopedLocale.h"

namespace quintavel {
namespace {

TEST(BudgetCategoryNamesTest, ANameTheJournalWouldReadAsSomethingElseIsRefused) {
  struct Case {
    const char* name;
    const char* kind;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"Groceries", "Category", false},
      {"Eating out", "Category", false},
      {"Two  spaces", "Category", true},
      {"Tab\there", "Category", true},
      {"Semi;colon", "Category", true},
      {"[Virtual]", "Category", true},
      {"(Virtual)", "Category", true},
      {"Line\nbreak", "Category", true},
      {"Line\rbreak", "Category", true},
      {"Sep\u2028arator", "Category", true},
      {"Sub:Category", "Category", false},
      {"Home:Garden", "Group", true},
      {"Home", "Group", false},
  };
  for (const Case& c : cases) {
    const std::optional<QString> problem =
        BudgetCategoryNames::NameProblem(QString::fromUtf8(c.name), QString::fromLatin1(c.kind));
    EXPECT_EQ(problem.has_value(), c.refused) << c.name;
    if (problem) {
      EXPECT_TRUE(problem->startsWith(QString::fromLatin1(c.kind) + " name \""))
          << problem->toStdString();
    }
  }
  EXPECT_EQ(BudgetCategoryNames::NameProblem("Home:Garden", "Group"),
            "Group name \"Home:Garden\" cannot contain \":\"");
}

TEST(BudgetCategoryNamesTest, CategoriesAreGroupedAndOrderedAsTheLanguageSorts) {
  const quintavel::testing::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
  const std::vector<QString> names = {"bills:Water", "Food:Groceries", "Food:dining",
                                      "bills:Electric", "Solo"};
  const std::vector<BudgetCategoryNames::Group> groups = BudgetCategoryNames::Grouped(names);
  std::vector<QString> group_names;
  std::vector<std::vector<QString>> members;
  for (const BudgetCategoryNames::Group& group : groups) {
    group_names.push_back(group.Name);
    members.emplace_back();
    for (std::size_t at : group.Members) members.back().push_back(names[at]);
  }
  // Not by code point: lowercase sorts among the capitals as the language has it.
  EXPECT_EQ(group_names, (std::vector<QString>{"bills", "Food", "Solo"}));
  EXPECT_EQ(members,
            (std::vector<std::vector<QString>>{
                {"bills:Electric", "bills:Water"}, {"Food:dining", "Food:Groceries"}, {"Solo"}}));
}

}  // namespace
}  // namespace quintavel
