#pragma once

#include <QDate>
#include <optional>
#include <span>
#include <utility>

#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/FilterWindow.h"

namespace quintavel {

// Decides which matched pairs the review shows. A pair is shown when either side lies in the
// window; and when a record inside the window was paired with a bank row dated before it, the
// pairs whose bank rows lie between that bank date and the window's start are shown too, so the
// bank rows run without a gap up to the window.
class MatchVisibility {
 public:
  // A matched pair: the bank row and the journal record (neither may be null).
  using Pair = std::pair<const BankRecord*, const Record*>;

  MatchVisibility(FilterWindow window, std::span<const Pair> matches);

  bool ShouldRender(const BankRecord& bank_row, const Record& record) const;

  const FilterWindow& Window() const { return window_; }
  // The earliest bank date of a match that straddles the window's start; absent without one.
  const std::optional<QDate>& StraddleFrom() const { return straddle_from_; }

 private:
  FilterWindow window_;
  std::optional<QDate> straddle_from_;
};

}  // namespace quintavel
