/*
 * Cuts a record list down to the postings of the accounts ticked in a filter bar. A selection is
 * copied from the bar first, and filtering then needs just that copy and the records. Each record
 * is scanned once to see which kinds of account it touches, and rebuilt when it mixes ticked and
 * unticked ones.
 */
#include "Ui/ViewModels/Reports/ReportPostingFilter.h"

#include <QHash>
#include <QSet>
#include <utility>
#include <vector>

#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

// Names stays empty when everything is ticked; Apply returns before it would read them.
ReportAccountSelection ReportAccountSelection::From(const ReportFilterBarViewModel& bar) {
  ReportAccountSelection selection;
  selection.All = bar.AllAccountsSelected();
  if (!selection.All) selection.Names = bar.SelectedAccountNames();
  return selection;
}

std::shared_ptr<const RecordList> ReportPostingFilter::Apply(
    std::shared_ptr<const RecordList> records, const ReportAccountSelection& selection,
    UntickedLegs unticked) {
  if (!records) return std::make_shared<const RecordList>();
  // The same list goes back uncopied, including records that touch no transferable account, which
  // the loop below would leave out.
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

  // Postings without an amount share one key, so they match each other under DropSameCommodity.
  auto commodity_of = [](const Posting& posting) {
    return posting.Amount ? posting.Amount->Commodity.Symbol : QString();
  };

  std::vector<Record> kept;
  std::vector<Posting> postings;
  QSet<QString> ticked_commodities;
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
    ticked_commodities.clear();
    // Under Drop the set stays empty, since the test below never consults it.
    if (unticked == UntickedLegs::DropSameCommodity) {
      for (const Posting& posting : *record.Postings) {
        if (kind_of(posting.Account) == Kind::Ticked)
          ticked_commodities.insert(commodity_of(posting));
      }
    }
    postings.clear();
    for (const Posting& posting : *record.Postings) {
      const bool dropped =
          kind_of(posting.Account) == Kind::Unticked &&
          (unticked == UntickedLegs::Drop || ticked_commodities.contains(commodity_of(posting)));
      if (!dropped) postings.push_back(posting);
    }
    // The list holds at least the ticked posting found above. It is passed without a move, so the
    // vector can be reused for the next record.
    kept.push_back(record.WithPostings(postings));
  }
  return std::make_shared<const RecordList>(std::move(kept));
}

}  // namespace quintavel
