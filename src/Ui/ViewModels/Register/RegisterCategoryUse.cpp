/*
 * Works out which category names a row's edit posts to and whether the journal still needs a given
 * category. A save declares the names of the edit and asks about those it dropped; a delete asks
 * about the categories of its rows. Both functions only read what they are given and compare names
 * without regard to case.
 */
#include "Ui/ViewModels/Register/RegisterCategoryUse.h"

#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"

namespace quintavel {

namespace {

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

}  // namespace

QStringList RegisterCategoryUse::EditCategoryNames(const RecordRowViewModel& row) {
  QStringList names;
  if (row.IsSplit()) {
    // A split in another mode yields no names, so saving it declares no category.
    if (row.Mode() != SplitMode::Allocation) return names;
    for (const SplitLineViewModel* line : row.SplitLines().Typed()) {
      const QString name = line->AccountName();
      if (name.trimmed().isEmpty() || names.contains(name, Qt::CaseInsensitive)) continue;
      names.append(name);
    }
    return names;
  }
  if (!row.CategoryName().trimmed().isEmpty()) names.append(row.CategoryName());
  return names;
}

bool RegisterCategoryUse::IsInUse(const QString& name, const std::vector<Account>& accounts,
                                  const RecordList& records, std::optional<RecordId> excluded) {
  // A category of the plan (a budget declaration) or one holding allocations stays: the plan
  // is built from those declarations, and its allocations would be left without a category.
  const QString budget = QStringLiteral("Budget:") + name;
  for (const Account& account : accounts) {
    if (account.Path.ToString().compare(budget, Qt::CaseInsensitive) == 0) return true;
  }
  for (const Record& record : records) {
    if (excluded && record.Id == *excluded) continue;
    for (const Posting& posting : *record.Postings) {
      // Only income and expense accounts count, so an asset account with the same name does not
      // keep a category.
      const bool category = !posting.IsVirtual() && IsCategoryType(posting.Account.InferType()) &&
                            posting.Account.DisplayName().compare(name, Qt::CaseInsensitive) == 0;
      const bool allocation =
          posting.IsVirtual() &&
          posting.Account.ToString().compare(QStringLiteral("[") + budget + QStringLiteral("]"),
                                             Qt::CaseInsensitive) == 0;
      if (category || allocation) return true;
    }
  }
  return false;
}

}  // namespace quintavel
