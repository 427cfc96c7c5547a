#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Domain/Entities/RecordFwd.h"

// The records that carry a YNAB budget from its three readers to the re-import diff and the
// import wizards. All are immutable; their lists are shared and compared by identity (two values
// are equal only when they hold the same list objects), so a set of conflicts built from one diff
// finds exactly that diff's entries.
//
// A budget allocation travels as a record without real postings: payee "Budget allocation", a
// virtual posting to "[Budget:<group>:<category>]" and one without an amount to
// "[Income:Ready to Assign]". Consumers tell allocations from transactions by that alone.

namespace quintavel {

using YnabRecordList = std::shared_ptr<const std::vector<Record>>;
using YnabTextList = std::shared_ptr<const QStringList>;

// One YNAB budget read by any reader.
struct YnabImportResult {
  YnabImportResult();
  YnabImportResult(YnabRecordList transactions, YnabTextList accounts, YnabTextList categories);
  YnabImportResult(std::vector<Record> transactions, QStringList accounts, QStringList categories);

  // First the budget's transactions, then its allocations.
  YnabRecordList Transactions;
  // Account paths without brackets, each once.
  YnabTextList Accounts;
  // Category paths without brackets ("Expenses:...", "Income:...", "Budget:..."), each once.
  YnabTextList Categories;

  bool operator==(const YnabImportResult&) const = default;
  QString ToString() const;
};

// What a repeated import would change in the journal.
struct YnabDiffResult {
  YnabDiffResult();
  YnabDiffResult(YnabRecordList new_transactions, YnabRecordList new_budget_allocations,
                 std::shared_ptr<const std::vector<YnabModification>> modifications,
                 std::shared_ptr<const std::vector<YnabBudgetConflict>> budget_conflicts,
                 std::shared_ptr<const std::vector<YnabMatchedPair>> matched_pairs,
                 YnabTextList new_accounts, YnabTextList new_categories);

  YnabRecordList NewTransactions;
  YnabRecordList NewBudgetAllocations;
  std::shared_ptr<const std::vector<YnabModification>> Modifications;
  std::shared_ptr<const std::vector<YnabBudgetConflict>> BudgetConflicts;
  std::shared_ptr<const std::vector<YnabMatchedPair>> MatchedPairs;
  YnabTextList NewAccounts;
  YnabTextList NewCategories;

  // The number of matched pairs.
  int SkippedDuplicates() const;

  bool operator==(const YnabDiffResult&) const = default;
  QString ToString() const;
};

std::size_t qHash(const YnabApiBudget& value, std::size_t seed = 0) noexcept;
std::size_t qHash(const YnabImportResult& value, std::size_t seed = 0) noexcept;
std::size_t qHash(const YnabDiffResult& value, std::size_t seed = 0) noexcept;

}  // namespace quintavel
