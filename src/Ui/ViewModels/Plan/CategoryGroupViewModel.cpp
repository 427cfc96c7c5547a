/*
 * Keeps one budget group's rows and sums their amounts by commodity whenever a total is read, so
 * no stored sum can go stale. Changes to the row list announce the totals, which makes bound views
 * read them again. Renaming, adding a category and rebuilding the visible rows are handed to the
 * plan.
 */
#include "Ui/ViewModels/Plan/CategoryGroupViewModel.h"

#include <QStringList>
#include <utility>

#include "Ui/ViewModels/Plan/PlanAmountText.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel {

namespace {

QString TotalsText(const std::vector<Money>& totals) {
  QStringList parts;
  for (const Money& total : totals) parts.append(PlanAmountText::FormatMoney(total));
  return parts.join(QStringLiteral(" + "));
}

}  // namespace

CategoryGroupViewModel::CategoryGroupViewModel(PlanViewModel* plan, const QString& name,
                                               QObject* parent)
    : PlanNamedRowViewModel(plan, name, parent),
      categories_(new ObjectList<CategoryRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
  // Any change of the list changes the totals.
  const auto totals_changed = [this] { NotifyTotalsChanged(); };
  // These signals cover rows that come and go; when an amount changes inside an existing row,
  // NotifyTotalsChanged has to be called for it.
  connect(categories_, &QAbstractItemModel::rowsInserted, this, totals_changed);
  connect(categories_, &QAbstractItemModel::rowsRemoved, this, totals_changed);
  connect(categories_, &QAbstractItemModel::modelReset, this, totals_changed);
}

void CategoryGroupViewModel::SetIsExpanded(bool expanded) {
  SetProperty(is_expanded_, expanded, "IsExpanded");
}

void CategoryGroupViewModel::SetIsSelected(bool selected) {
  SetProperty(is_selected_, selected, "IsSelected");
}

QString CategoryGroupViewModel::PlanCurrency() const {
  // Without a plan, the default commodity's symbol stands in, so totals can still be read.
  return plan_ ? plan_->PlanCurrency() : Money::DefaultCommodity().Symbol;
}

// The member pointer picks the column, so one loop serves all three. Rows of 5 EUR, 3 USD and 2
// EUR give 7 EUR, then 3 USD.
std::vector<Money> CategoryGroupViewModel::Totals(const Money& (CategoryRowViewModel::*amount)()
                                                      const) const {
  const QString fallback = PlanCurrency();
  std::vector<Money> totals;
  for (const CategoryRowViewModel* row : categories_->Typed()) {
    const Money& value = (row->*amount)();
    // A new row's zero has no commodity yet; it adds nothing to any of them.
    if (value.Commodity.Symbol.isEmpty() && value.Amount.IsZero()) continue;
    // A non-zero amount without a commodity counts as the plan's currency: with EUR there, a bare
    // 4 joins the EUR total.
    const QString commodity = value.Commodity.Symbol.isEmpty() ? fallback : value.Commodity.Symbol;
    bool added = false;
    for (Money& total : totals) {
      if (total.Commodity.Symbol == commodity) {
        total.Amount += value.Amount;
        added = true;
        break;
      }
    }
    if (!added) totals.emplace_back(value.Amount, commodity);
  }
  // The result is never empty; the single-total getters call front() on it without a check.
  if (totals.empty()) totals.emplace_back(Decimal(), fallback);
  return totals;
}

std::vector<Money> CategoryGroupViewModel::TotalsBudgeted() const {
  return Totals(&CategoryRowViewModel::Budgeted);
}
std::vector<Money> CategoryGroupViewModel::TotalsActivity() const {
  return Totals(&CategoryRowViewModel::Activity);
}
std::vector<Money> CategoryGroupViewModel::TotalsAvailable() const {
  return Totals(&CategoryRowViewModel::Available);
}

QString CategoryGroupViewModel::TotalBudgetedText() const { return TotalsText(TotalsBudgeted()); }
QString CategoryGroupViewModel::TotalActivityText() const { return TotalsText(TotalsActivity()); }
QString CategoryGroupViewModel::TotalAvailableText() const { return TotalsText(TotalsAvailable()); }

void CategoryGroupViewModel::NotifyTotalsChanged() {
  // The number and the text of a total share one notify signal, so three names cover six
  // properties.
  OnPropertyChanged(QStringLiteral("TotalActivity"));
  OnPropertyChanged(QStringLiteral("TotalBudgeted"));
  OnPropertyChanged(QStringLiteral("TotalAvailable"));
}

Command* CategoryGroupViewModel::ToggleExpandedCommand() {
  return EnsureCommand(toggle_expanded_command_, [this] { ToggleExpanded(); });
}

Command* CategoryGroupViewModel::AddCategoryCommand() {
  return EnsureCommand(add_category_command_, [this] { AddCategory(); });
}

void CategoryGroupViewModel::ToggleExpanded() {
  // The flag flips before the rebuild, so the plan can read the new state. SetIsExpanded alone
  // does not rebuild the rows.
  SetIsExpanded(!is_expanded_);
  if (plan_) plan_->RebuildFlatRows();
}

void CategoryGroupViewModel::AddCategory() {
  if (!plan_) return;
  // The group travels as a plain QObject pointer, and that is the type the variant holds for the
  // command's handler.
  plan_->AddCategoryToGroupCommand()->Execute(QVariant::fromValue(static_cast<QObject*>(this)));
}

QCoro::Task<bool> CategoryGroupViewModel::SaveNameAsync(PlanViewModel& plan, QString name) {
  return plan.RenameCategoryGroupAsync(this, std::move(name));
}

void CategoryGroupViewModel::cancelEdit() {
  // The old name returns before editing ends, so code reacting to the end of editing already finds
  // it restored.
  SetName(NameBeforeEdit());
  SetIsEditing(false);
}

}  // namespace quintavel
