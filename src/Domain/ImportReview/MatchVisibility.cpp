#include "Domain/ImportReview/MatchVisibility.h"

#include "Domain/Entities/RecordList.h"

namespace quintavel {

MatchVisibility::MatchVisibility(FilterWindow window, std::span<const Pair> matches)
    : window_(std::move(window)) {
  if (!window_.Start) return;
  for (const auto& [bank_row, record] : matches) {
    if (bank_row->Date < *window_.Start && window_.Contains(record->Date) &&
        (!straddle_from_ || bank_row->Date < *straddle_from_)) {
      straddle_from_ = bank_row->Date;
    }
  }
}

bool MatchVisibility::ShouldRender(const BankRecord& bank_row, const Record& record) const {
  if (window_.Contains(bank_row.Date) || window_.Contains(record.Date)) return true;
  if (!straddle_from_ || !window_.Start) return false;
  return bank_row.Date >= *straddle_from_ && bank_row.Date < *window_.Start;
}

}  // namespace quintavel
