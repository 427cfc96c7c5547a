/*
 * Holds one line of a pivot table: figures fixed at construction and an open or closed state.
 * Toggling flips that state, which changes the arrow in the label, and then runs the owner's
 * callback.
 */
#include "Ui/ViewModels/Reports/PivotRowViewModel.h"

#include <utility>

namespace quintavel {

PivotRowViewModel::PivotRowViewModel(const PivotRow& row, int depth, ToggleCallback on_toggle,
                                     QObject* parent)
    : ViewModelBase(parent),
      label_(row.Label),
      monthly_amounts_(row.MonthlyAmounts),
      total_(row.Total),
      is_expandable_(row.IsExpandable()),
      depth_(depth),
      on_toggle_(std::move(on_toggle)) {}

// Leaves the callback empty and the expandable flag false, so the label gets no arrow.
PivotRowViewModel::PivotRowViewModel(QString label, std::vector<Decimal> amounts, Decimal total,
                                     int depth, QObject* parent)
    : ViewModelBase(parent),
      label_(std::move(label)),
      monthly_amounts_(std::move(amounts)),
      total_(total),
      depth_(depth) {}

QVariantList PivotRowViewModel::MonthlyAmountsList() const {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(monthly_amounts_.size()));
  for (const Decimal& amount : monthly_amounts_) list.append(QVariant::fromValue(amount));
  return list;
}

void PivotRowViewModel::SetIsExpanded(bool expanded) {
  if (is_expanded_ == expanded) return;
  OnPropertyChanging(QStringLiteral("IsExpanded"));
  is_expanded_ = expanded;
  // The label's arrow is derived from the flag, so both are announced, and only once the new value
  // is stored.
  OnPropertyChanged(QStringLiteral("DisplayLabel"));
  OnPropertyChanged(QStringLiteral("IsExpanded"));
}

QString PivotRowViewModel::DisplayLabel() const {
  // Depth is tested first: at depth 1 "Food" becomes "  Food", with no arrow even if the row is
  // expandable.
  if (depth_ > 0) return QStringLiteral("  ") + label_;
  if (!is_expandable_) return label_;
  return (is_expanded_ ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) + label_;
}

void PivotRowViewModel::ToggleExpand() {
  SetIsExpanded(!is_expanded_);
  // A copy: the owner replaces this line while the callback runs.
  const ToggleCallback callback = on_toggle_;
  // Touch no member after this call. The test matters because calling an empty std::function
  // throws.
  if (callback) callback();
}

Command* PivotRowViewModel::ToggleExpandCommand() {
  return EnsureCommand(toggle_expand_command_, [this] { ToggleExpand(); });
}

}  // namespace quintavel
