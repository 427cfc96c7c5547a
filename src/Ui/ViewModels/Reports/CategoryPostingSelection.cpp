/*
 * Copies the category choice out of the filter bar, then rewrites records against that copy
 * without going back to the bar. Only postings of unticked categories change; their records stay
 * in the list.
 */
#include "Ui/ViewModels/Reports/CategoryPostingSelection.h"

#include <memory>
#include <optional>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

CategoryPostingSelection CategoryPostingSelection::Of(const ReportFilterBarViewModel& bar) {
  CategoryPostingSelection selection;
  // An empty name set while active means no category is ticked, so active_ has to tell that apart
  // from no narrowing.
  selection.active_ = bar.ShowCategoryFilter() && !bar.AllCategoriesSelected();
  if (selection.active_) selection.names_ = bar.SelectedCategoryNames();
  return selection;
}

RecordList CategoryPostingSelection::Narrow(std::vector<Record> records) const {
  if (!active_) return RecordList(std::move(records));
  // Per account: its virtual stand-in when it is an unticked category, else nothing.
  QHash<AccountPath, std::optional<AccountPath>> stand_ins;
  // The returned reference points into the hash and may dangle after the next insert, so use it
  // before asking for another account.
  auto stand_in_for = [&](const AccountPath& account) -> const std::optional<AccountPath>& {
    auto found = stand_ins.constFind(account);
    if (found == stand_ins.cend()) {
      const AccountType type = account.InferType();
      std::optional<AccountPath> replacement;
      if (!account.IsVirtual() &&
          (type == AccountType::Income() || type == AccountType::Expense()) &&
          !names_.contains(account.DisplayName())) {
        replacement.emplace(account.Segments(), true);
      }
      found = stand_ins.insert(account, std::move(replacement));
    }
    return *found;
  };
  for (Record& record : records) {
    bool changed = false;
    // A first pass only looks, so records without an unticked category skip the copying of their
    // postings.
    for (const Posting& posting : *record.Postings) {
      if (stand_in_for(posting.Account)) {
        changed = true;
        break;
      }
    }
    if (!changed) continue;
    std::vector<Posting> postings = record.Postings.ToVector();
    for (Posting& posting : postings) {
      if (const auto& replacement = stand_in_for(posting.Account)) posting.Account = *replacement;
    }
    record = record.WithPostings(std::move(postings));
  }
  return RecordList(std::move(records));
}

}  // namespace quintavel
