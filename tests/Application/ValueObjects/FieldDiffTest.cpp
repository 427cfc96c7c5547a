#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Application/ValueObjects/FieldDiff.h"

namespace quintavel {

void PrintTo(const FieldDiff& diff, std::ostream* out) { *out << diff.ToString().toStdString(); }

namespace {

ParsedBlock Transaction(QString date, QString status, QString payee,
                        std::vector<ParsedPosting> postings) {
  ParsedTransaction transaction{
      std::move(date), std::move(status), std::move(payee),
      std::make_shared<const std::vector<ParsedPosting>>(std::move(postings))};
  return ParsedBlock{ParsedBlockKind::Transaction, QStringLiteral("raw"), std::move(transaction),
                     std::nullopt};
}

ParsedBlock Groceries(std::vector<ParsedPosting> postings) {
  return Transaction("2024-03-01", "*", "Grocer", std::move(postings));
}

const ParsedPosting kFood{"Expenses:Food", "$12.50"};
const ParsedPosting kChecking{"Assets:Checking", "$-12.50"};

TEST(FieldDiffTest, ListsDifferingFieldsInHeaderThenPostingOrder) {
  struct Case {
    const char* name;
    std::optional<ParsedBlock> ours;
    std::optional<ParsedBlock> theirs;
    std::vector<FieldDiff> expected;
  };
  const Case cases[] = {
      {"identical", Groceries({kFood, kChecking}), Groceries({kFood, kChecking}), {}},
      {"second amount only",
       Groceries({kFood, kChecking}),
       Groceries({kFood, {"Assets:Checking", "$-13.00"}}),
       {{"Amount 2", "$-12.50", "$-13.00"}}},
      {"theirs has a third posting",
       Groceries({kFood, kChecking}),
       Groceries({kFood, kChecking, {"Expenses:Fees", "$0.50"}}),
       {{"Account 3", "(none)", "Expenses:Fees"}, {"Amount 3", "(none)", "$0.50"}}},
      {"ours has a third posting",
       Groceries({kFood, kChecking, {"Expenses:Fees", "$0.50"}}),
       Groceries({kFood, kChecking}),
       {{"Account 3", "Expenses:Fees", "(none)"}, {"Amount 3", "$0.50", "(none)"}}},
      {"a posting without an amount",
       Groceries({kFood, {"Assets:Checking", QString()}}),
       Groceries({kFood, kChecking}),
       {{"Amount 2", "(none)", "$-12.50"}}},
      {"no amount on one side, no posting on the other",
       Groceries({kFood, {QString(), QString()}}),
       Groceries({kFood}),
       {}},
      {"every kind of field, in order",
       Transaction("2024-03-01", "*", "Grocer", {kFood}),
       Transaction("2024-03-02", "!", "Grocery", {kChecking}),
       {{"Date", "2024-03-01", "2024-03-02"},
        {"Status", "*", "!"},
        {"Payee", "Grocer", "Grocery"},
        {"Account 1", "Expenses:Food", "Assets:Checking"},
        {"Amount 1", "$12.50", "$-12.50"}}},
      {"postings paired by position, not by account",
       Groceries({kFood, kChecking}),
       Groceries({kChecking, kFood}),
       {{"Account 1", "Expenses:Food", "Assets:Checking"},
        {"Amount 1", "$12.50", "$-12.50"},
        {"Account 2", "Assets:Checking", "Expenses:Food"},
        {"Amount 2", "$-12.50", "$12.50"}}},
      {"texts compare case-sensitively",
       Transaction("2024-03-01", "*", "Grocer", {kFood}),
       Transaction("2024-03-01", "*", "grocer", {{"expenses:food", "$12.50"}}),
       {{"Payee", "Grocer", "grocer"}, {"Account 1", "Expenses:Food", "expenses:food"}}},
      {"a deleted local block", std::nullopt, Groceries({kFood}), {}},
      {"a deleted remote block", Groceries({kFood}), std::nullopt, {}},
      {"an account declaration is no transaction",
       ParsedBlock{ParsedBlockKind::AccountDeclaration, "account Assets:Bank", std::nullopt,
                   ParsedAccountDecl{"Assets:Bank"}},
       Groceries({kFood}),
       {}},
      {"unparseable on the remote side",
       Groceries({kFood}),
       ParsedBlock{ParsedBlockKind::Unparseable, "2024-13-45 ???", std::nullopt, std::nullopt},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldDiff::Compute(c.ours, c.theirs), c.expected);
  }
}

TEST(FieldDiffTest, TransactionWithoutPostingListCountsAsNoPostings) {
  ParsedBlock bare = Groceries({});
  bare.Transaction->Postings = nullptr;
  const std::vector<FieldDiff> expected{{"Account 1", "(none)", "Expenses:Food"},
                                        {"Amount 1", "(none)", "$12.50"}};
  EXPECT_EQ(FieldDiff::Compute(bare, Groceries({kFood})), expected);
  EXPECT_TRUE(FieldDiff::Compute(bare, bare).empty());
}

TEST(FieldDiffTest, PrintsInTheRecordStyle) {
  EXPECT_EQ(FieldDiff({"Amount 2", "$-12.50", "$-13.00"}).ToString(),
            "FieldDiff { FieldName = Amount 2, LocalValue = $-12.50, RemoteValue = $-13.00 }");
}

}  // namespace
}  // namespace quintavel
