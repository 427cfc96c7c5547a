/*
 * Checks that parsing hands out one shared AccountPath for each distinct account text instead of
 * building a new one per posting. Sharing is detected by comparing the addresses of the Segments()
 * lists, because separate copies would also compare equal by value. On one thread the sharing
 * reaches across interners and whole parses, while another thread gets copies of its own that must
 * still equal and hash like the first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <variant>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseInterner.h"
#include "Infrastructure/Parsing/ParseResult.h"

namespace quintavel {
namespace {

// Flattens the accounts of all postings in file order, so the tests can pick them by index.
// Results that are not records are skipped.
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
  // The same address is a stronger demand than the equality above. It also needs copies of a path
  // to keep sharing one segment list, since food is itself a copy.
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
  // Stops the test before the indexing below can run past the end. In the first text, entries 0
  // and 2 are the groceries account, 1 and 3 the checking account, and 4 the bracketed form.
  ASSERT_EQ(first.size(), 5u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(&first[2].Segments(), &first[0].Segments());
  EXPECT_EQ(&first[3].Segments(), &first[1].Segments());
  EXPECT_NE(&first[4].Segments(), &first[0].Segments());
  EXPECT_EQ(&second[0].Segments(), &first[0].Segments());
  EXPECT_EQ(&second[1].Segments(), &first[1].Segments());
}

// Parses on other threads hand out copies of their own, which still equal, hash and compare
// like the one path they copy.
TEST(ParseInternerTest, ParsesOnOtherThreadsGiveEqualPaths) {
  ParseInterner here;
  const AccountPath food = here.Account(u"Expenses:Threads:Food");
  const AccountPath budget = here.Account(u"[Expenses:Threads:Food]");
  AccountPath there_food;
  AccountPath there_budget;
  AccountPath there_again;
  // The join comes before the variables are read, so the two threads never touch them at once. The
  // thread has ended by then, so the paths it handed out must outlive it.
  std::thread([&] {
    ParseInterner there;
    there_food = there.Account(u"Expenses:Threads:Food");
    there_budget = there.Account(u"[Expenses:Threads:Food]");
    there_again = ParseInterner().Account(u"Expenses:Threads:Food");
  }).join();
  EXPECT_EQ(there_food, food);
  // Both calls use the same seed, since hashes are only comparable for equal seeds.
  EXPECT_EQ(qHash(there_food, 0), qHash(food, 0));
  EXPECT_EQ(there_food.Text(), "Expenses:Threads:Food");
  EXPECT_EQ(there_budget, budget);
  EXPECT_TRUE(there_budget.IsVirtual());
  EXPECT_NE(there_budget, food);
  // One copy for all of that thread's parses.
  EXPECT_EQ(&there_again.Segments(), &there_food.Segments());
}

}  // namespace
}  // namespace quintavel
