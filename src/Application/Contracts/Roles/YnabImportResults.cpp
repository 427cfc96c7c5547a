#include "Application/Contracts/Roles/YnabImportResults.h"

#include <utility>

#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Common/RecordText.h"

namespace quintavel {

namespace {

// Lists show as their type, not their items: a budget holds thousands of records.
const QString kRecordList = QStringLiteral("List<Record>");
const QString kTextList = QStringLiteral("List<String>");

template <class T>
std::shared_ptr<const std::vector<T>> Empty() {
  return std::make_shared<const std::vector<T>>();
}

template <class T>
std::size_t PointerHash(const std::shared_ptr<T>& list, std::size_t seed) {
  return ::qHash(reinterpret_cast<quintptr>(list.get()), seed);
}

}  // namespace

QString YnabApiBudget::ToString() const {
  return RecordText(u"YnabApiBudget", {{u"Id", Id}, {u"Name", Name}});
}

YnabImportResult::YnabImportResult()
    : YnabImportResult(Empty<Record>(), std::make_shared<const QStringList>(),
                       std::make_shared<const QStringList>()) {}

YnabImportResult::YnabImportResult(YnabRecordList transactions, YnabTextList accounts,
                                   YnabTextList categories)
    : Transactions(std::move(transactions)),
      Accounts(std::move(accounts)),
      Categories(std::move(categories)) {}

YnabImportResult::YnabImportResult(std::vector<Record> transactions, QStringList accounts,
                                   QStringList categories)
    : YnabImportResult(std::make_shared<const std::vector<Record>>(std::move(transactions)),
                       std::make_shared<const QStringList>(std::move(accounts)),
                       std::make_shared<const QStringList>(std::move(categories))) {}

QString YnabImportResult::ToString() const {
  return RecordText(
      u"YnabImportResult",
      {{u"Transactions", kRecordList}, {u"Accounts", kTextList}, {u"Categories", kTextList}});
}

QString YnabMatchedPair::ToString() const {
  return RecordText(u"YnabMatchedPair", {{u"ExistingRecord", ExistingRecord.ToString()},
                                         {u"YnabRecord", YnabRecord.ToString()}});
}

QString YnabModification::ToString() const {
  return RecordText(u"YnabModification", {{u"ExistingRecord", ExistingRecord.ToString()},
                                          {u"YnabRecord", YnabRecord.ToString()},
                                          {u"ChangedFields", QStringLiteral("FieldDiff[]")}});
}

QString YnabBudgetConflict::ToString() const {
  return RecordText(u"YnabBudgetConflict", {{u"ExistingAllocation", ExistingAllocation.ToString()},
                                            {u"YnabAllocation", YnabAllocation.ToString()},
                                            {u"ExistingAmount", ExistingAmount.ToString()},
                                            {u"YnabAmount", YnabAmount.ToString()}});
}

YnabDiffResult::YnabDiffResult()
    : YnabDiffResult(Empty<Record>(), Empty<Record>(), Empty<YnabModification>(),
                     Empty<YnabBudgetConflict>(), Empty<YnabMatchedPair>(),
                     std::make_shared<const QStringList>(), std::make_shared<const QStringList>()) {
}

YnabDiffResult::YnabDiffResult(
    YnabRecordList new_transactions, YnabRecordList new_budget_allocations,
    std::shared_ptr<const std::vector<YnabModification>> modifications,
    std::shared_ptr<const std::vector<YnabBudgetConflict>> budget_conflicts,
    std::shared_ptr<const std::vector<YnabMatchedPair>> matched_pairs, YnabTextList new_accounts,
    YnabTextList new_categories)
    : NewTransactions(std::move(new_transactions)),
      NewBudgetAllocations(std::move(new_budget_allocations)),
      Modifications(std::move(modifications)),
      BudgetConflicts(std::move(budget_conflicts)),
      MatchedPairs(std::move(matched_pairs)),
      NewAccounts(std::move(new_accounts)),
      NewCategories(std::move(new_categories)) {}

int YnabDiffResult::SkippedDuplicates() const {
  return MatchedPairs ? static_cast<int>(MatchedPairs->size()) : 0;
}

QString YnabDiffResult::ToString() const {
  return RecordText(u"YnabDiffResult",
                    {{u"NewTransactions", kRecordList},
                     {u"NewBudgetAllocations", kRecordList},
                     {u"Modifications", QStringLiteral("List<YnabModification>")},
                     {u"BudgetConflicts", QStringLiteral("List<YnabBudgetConflict>")},
                     {u"MatchedPairs", QStringLiteral("List<YnabMatchedPair>")},
                     {u"NewAccounts", kTextList},
                     {u"NewCategories", kTextList},
                     {u"SkippedDuplicates", QString::number(SkippedDuplicates())}});
}

std::size_t qHash(const YnabApiBudget& value, std::size_t seed) noexcept {
  return qHashMulti(seed, value.Id, value.Name);
}

std::size_t qHash(const YnabImportResult& value, std::size_t seed) noexcept {
  seed = PointerHash(value.Transactions, seed);
  seed = PointerHash(value.Accounts, seed);
  return PointerHash(value.Categories, seed);
}

std::size_t qHash(const YnabMatchedPair& value, std::size_t seed) noexcept {
  return qHashMulti(seed, value.ExistingRecord, value.YnabRecord);
}

std::size_t qHash(const YnabModification& value, std::size_t seed) noexcept {
  return PointerHash(value.ChangedFields, qHashMulti(seed, value.ExistingRecord, value.YnabRecord));
}

std::size_t qHash(const YnabBudgetConflict& value, std::size_t seed) noexcept {
  return qHashMulti(seed, value.ExistingAllocation, value.YnabAllocation, value.ExistingAmount,
                    value.YnabAmount);
}

std::size_t qHash(const YnabDiffResult& value, std::size_t seed) noexcept {
  for (const void* list : {static_cast<const void*>(value.NewTransactions.get()),
                           static_cast<const void*>(value.NewBudgetAllocations.get()),
                           static_cast<const void*>(value.Modifications.get()),
                           static_cast<const void*>(value.BudgetConflicts.get()),
                           static_cast<const void*>(value.MatchedPairs.get()),
                           static_cast<const void*>(value.NewAccounts.get()),
                           static_cast<const void*>(value.NewCategories.get())}) {
    seed = ::qHash(reinterpret_cast<quintptr>(list), seed);
  }
  return seed;
}

}  // namespace quintavel
