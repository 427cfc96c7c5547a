#pragma once

#include <QSet>
#include <QString>
#include <memory>

namespace quintavel {

class RecordList;

class ReportFilterBarViewModel;

// The accounts a report's filter bar has ticked, copied on the UI thread so that a worker can
// filter with it while the user goes on ticking.
struct ReportAccountSelection {
  // Every account ticked: nothing to narrow.
  bool All = true;
  // Display names of the ticked accounts (ordinal).
  QSet<QString> Names;

  static ReportAccountSelection From(const ReportFilterBarViewModel& bar);
};

// Narrows records to the postings of the ticked accounts, for reports that add up balances.
// Keeping whole records would count a transfer from a ticked account to an unticked one on both
// sides, so the transfer would show no change at all.
class ReportPostingFilter {
 public:
  ReportPostingFilter() = delete;

  // What becomes of a posting to an unticked account in a record that also touches a ticked one.
  enum class UntickedLegs {
    // Dropped: balances count the ticked accounts alone.
    Drop,
    // Dropped when it moves a commodity that a ticked posting of the record also moves (the other
    // side of a transfer), kept otherwise: the cash a sale brings into an unticked account still
    // makes it a sale rather than shares given away.
    DropSameCommodity,
  };

  // Each record keeps its postings to ticked accounts, to accounts the bar does not offer
  // (income, expenses, equity) and, as `unticked` says, to unticked ones; a record without a
  // posting to a ticked account goes. A record that keeps every posting is passed on as it is.
  // Any thread.
  static std::shared_ptr<const RecordList> Apply(std::shared_ptr<const RecordList> records,
                                                 const ReportAccountSelection& selection,
                                                 UntickedLegs unticked = UntickedLegs::Drop);
};

}  // namespace quintavel
