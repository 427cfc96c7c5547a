#include "Infrastructure/Parsing/ParseInterner.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {
namespace {

std::vector<AccountPath> Accounts(const QByteArray& text, const QString& file) {
  std::vector<AccountPath> accounts;
  for (const ParseResult& result : JournalParser::ParseAll(text, file)) {
    if (const auto* record = std::get_if<RecordParseResult>(&result)) {
      for (const Posting& posting : *record->Record.Postings) accounts.push_back(posting.Account);
    }
  }
  return accounts;
}

TEST(ParseInternerTest, EqualAccountTextsShareOnePath) {
  ParseInterner interner;
  const AccountPath food = interner.Account(u"Expenses:Interned:Food");
  EXPECT_EQ(food, AccountPath(QStringLiteral("Expenses:Interned:Food")));
  EXPECT_EQ(&interner.Account(u"Expenses:Interned:Food").Segments(), &food.Segments());

  // The bracketed form is another path, and the letter case makes another one too.
  const AccountPath budget = interner.Account(u"[Expenses:Interned:Food]");
  EXPECT_TRUE(budget.IsVirtual());
  EXPECT_NE(budget, food);
  EXPECT_NE(&budget.Segments(), &food.Segments());
  EXPECT_NE(&interner.Account(u"expenses:interned:food").Segments(), &food.Segments());

  // A later interner (another parse) is handed the same path.
  ParseInterner later;
  EXPECT_EQ(&later.Account(u"Expenses:Interned:Food").Segments(), &food.Segments());
  EXPECT_EQ(&later.Account(u"[Expenses:Interned:Food]").Segments(), &budget.Segments());
}

TEST(ParseInternerTest, PostingsOfEveryParseShareTheirAccountPaths) {
  const std::vector<AccountPath> first = Accounts(
      "2024-01-02 Market\n"
      "    Expenses:Shared:Groceries   $5\n"
      "    Assets:Shared:Checking\n"
      "\n"
      "2024-01-03 Market\n"
      "    Expenses:Shared:Groceries   $7\n"
      "    Assets:Shared:Checking\n"
      "    [Budget:Shared:Groceries]   $-7\n",
      "a.journal");
  const std::vector<AccountPath> second = Accounts(
      "2024-02-01 Market\n"
      "    Expenses:Shared:Groceries   $1\n"
      "    Assets:Shared:Checking\n",
      "b.journal");
  ASSERT_EQ(first.size(), 5u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(&first[2].Segments(), &first[0].Segments());
  EXPECT_EQ(&first[3].Segments(), &first[1].Segments());
  EXPECT_NE(&first[4].Segments(), &first[0].Segments());
  EXPECT_EQ(&second[0].Segments(), &first[0].Segments());
  EXPECT_EQ(&second[1].Segments(), &first[1].Segments());
}

}  // namespace
}  // namespace quintavel
