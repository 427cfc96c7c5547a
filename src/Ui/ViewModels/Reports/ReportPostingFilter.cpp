#include "Ui/ViewModels/Reports/ReportPostingFilter.h"

#include <QHash>
#include <utility>
#include <vector>

#include "Domain/Entities/Posting.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

ReportAccountSelection ReportAccountSelection::From(const ReportFilterBarViewModel& bar) {
  ReportAccountSelection selection;
  selection.All = bar.AllAccountsSelected();
  if (!selection.All) selection.Names = bar.SelectedAccountNames();
  return selection;
}

std::shared_ptr<const RecordList> ReportPostingFilter::Apply(
    std::shared_ptr<const RecordList> records, const ReportAccountSelection& selection) {
  if (!records) return std::make_shared<const RecordList>();
  if (selection.All) return records;

  enum class Kind { Other, Ticked, Unticked };
  // Worked out once per distinct account, not once per posting.
  QHash<AccountPath, Kind> kinds;
  auto kind_of = [&](const AccountPath& account) {
    auto found = kinds.constFind(account);
    if (found == kinds.cend()) {
      Kind kind = Kind::Other;
      if (account.InferType().IsTransferable()) {
        kind = selection.Names.contains(account.DisplayName()) ? Kind::Ticked : Kind::Unticked;
      }
      found = kinds.insert(account, kind);
    }
    return *found;
  };

  std::vector<Record> kept;
  std::vector<Posting> postings;
  for (const Record& record : *records) {
    bool any_ticked = false;
    bool any_unticked = false;
    for (const Posting& posting : *record.Postings) {
      const Kind kind = kind_of(posting.Account);
      any_ticked = any_ticked || kind == Kind::Ticked;
      any_unticked = any_unticked || kind == Kind::Unticked;
    }
    if (!any_ticked) continue;
    if (!any_unticked) {
      kept.push_back(record);
      continue;
    }
    postings.clear();
    for (const Posting& posting : *record.Postings) {
      if (kind_of(posting.Account) != Kind::Unticked) postings.push_back(posting);
    }
    kept.push_back(record.WithPostings(postings));
  }
  return std::make_shared<const RecordList>(std::move(kept));
}

}  // namespace quintavel
