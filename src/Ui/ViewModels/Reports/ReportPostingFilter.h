#pragma once

#include <QSet>
#include <QString>
#include <memory>

#include "Domain/Entities/RecordList.h"

namespace quintavel {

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

  // Each record keeps its postings to ticked accounts and to accounts the bar does not offer
  // (income, expenses, equity); a record left without a posting to a ticked account goes. A record
  // that keeps every posting is passed on as it is. Any thread.
  static std::shared_ptr<const RecordList> Apply(std::shared_ptr<const RecordList> records,
                                                 const ReportAccountSelection& selection);
};

}  // namespace quintavel
