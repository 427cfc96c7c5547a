/*
 * Keeps one month's budget on screen and turns edits to it into writes. A new month or mode, or a
 * loaded journal, starts LoadAsync, which rebuilds category_groups_ and from it flat_rows_, the
 * list the view shows. An assignment or a move shows its effect early when the commodities allow,
 * waits its turn on write_lock_, writes, then reloads on success or undoes the early change on
 * failure. Rows can be replaced during a wait, so paths and names are copied and rows guarded by
 * QPointer beforehand. A row must leave flat_rows_ before it is deleted.
 */
#include "Ui/ViewModels/Plan/PlanViewModel.h"

#include <QLocale>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <utility>

#include "Application/Services/BudgetCategoryNames.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Plan/PlanAmountText.h"
#include "Ui/ViewModels/Plan/PlanPriceTexts.h"

namespace quintavel {

namespace {

const QString kNewGroup = QStringLiteral("New Group");
const QString kNewCategory = QStringLiteral("New Category");
// Goes in front of a category's full name to form its account path: "Food:Groceries" becomes
// "Expenses:Food:Groceries".
const QString kExpensesPrefix = QStringLiteral("Expenses:");

// False for a row made by NewCategoryRow, which gets its path only when its name is saved.
// Assignments and moves need the path to know which account to write.
bool HasPath(const CategoryRowViewModel* row) { return !row->Path().Segments().empty(); }

// Whole units of a currency are cents; any other commodity keeps finer amounts.
Decimal RoundForCommodity(Decimal amount, const QString& commodity) {
  const bool currency = CurrencyEquivalence::ResolveIso(commodity).has_value() ||
                        CurrencyEquivalence::IsKnown(commodity);
  // Halves go away from zero on both sides: in a currency 2.345 becomes 2.35 and -2.345 becomes
  // -2.35. Other commodities keep eight places.
  return amount.Round(currency ? 2 : 8, MidpointRounding::AwayFromZero);
}

}  // namespace

// category_groups_ owns its groups while flat_rows_ only borrows the same objects. Deleting a
// group or row that flat_rows_ still lists would leave a dangling entry there.
PlanViewModel::PlanViewModel(std::shared_ptr<IBudgetRepo> budget,
                             std::shared_ptr<IAccountRepo> accounts, std::shared_ptr<IBus> bus,
                             std::shared_ptr<IPriceFetchService> prices, QObject* parent)
    : ViewModelBase(parent),
      budget_(std::move(budget)),
      accounts_(std::move(accounts)),
      bus_(std::move(bus)),
      prices_(std::move(prices)),
      current_month_(YearMonth::Current()),
      category_groups_(
          new ObjectList<CategoryGroupViewModel>(ObjectListModel::Ownership::Owning, this)),
      flat_rows_(new ObjectListModel(ObjectListModel::Ownership::Borrowing, this)),
      currency_exposure_(new CurrencyExposureViewModel(this)) {
  // The handler captures this, so the subscription must not outlive the object; the destructor
  // disposes of it.
  journal_loaded_subscription_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
  // ShowPriceActions is computed from currency_exposure_ and has no setter of its own, so its
  // change has to be announced when the exposures change.
  connect(currency_exposure_, &ViewModelBase::PropertyChanged, this, [this](const QString& name) {
    if (name == QLatin1String("HasCurrencyExposures")) {
      OnPropertyChanged(QStringLiteral("ShowPriceActions"));
    }
  });
}

PlanViewModel::~PlanViewModel() { journal_loaded_subscription_.Dispose(); }

// ---- month and mode ----

void PlanViewModel::SetCurrentMonth(const YearMonth& month) {
  // Without this check, setting the month already shown would run a full reload.
  if (month == current_month_) return;
  OnPropertyChanging(QStringLiteral("CurrentMonth"));
  current_month_ = month;
  // Must follow the assignment above, because LoadAsync reads current_month_ as soon as it starts.
  StartLoad();
  OnPropertyChanged(QStringLiteral("CurrentMonth"));
}

void PlanViewModel::SetCurrentMonthValue(const QVariant& value) {
  // A QVariant of any other type is ignored, so the month never falls back to a default-built
  // value.
  if (value.metaType() != QMetaType::fromType<YearMonth>()) return;
  SetCurrentMonth(value.value<YearMonth>());
}

QString PlanViewModel::CurrentMonthText() const {
  // The first day stands for the whole month; an English locale gives a text such as "March 2024".
  return QLocale().toString(current_month_.FirstDay(), QStringLiteral("MMMM yyyy"));
}

void PlanViewModel::SetAsOfMode(AsOfMode mode) {
  if (mode == as_of_mode_) return;
  OnPropertyChanging(QStringLiteral("AsOfMode"));
  // Set before StartLoad for the same reason as the month: the load copies the mode when it
  // begins.
  as_of_mode_ = mode;
  StartLoad();
  OnPropertyChanged(QStringLiteral("AsOfMode"));
}

void PlanViewModel::SetAsOfModeValue(int value) {
  // Only 0 and 1 reach the cast, which would otherwise produce a mode with no enumerator.
  if (value != 0 && value != 1) return;
  SetAsOfMode(static_cast<AsOfMode>(value));
}

QVariantList PlanViewModel::AsOfModes() const {
  return {static_cast<int>(AsOfMode::EndOfMonth), static_cast<int>(AsOfMode::Today)};
}

// ---- figures and state ----

QString PlanViewModel::ReadyToAssignText() const {
  return PlanAmountText::FormatMoney(ready_to_assign_);
}

void PlanViewModel::SetReadyToAssign(const Money& value) {
  // IsOverassigned follows from this amount, so it is announced along with it.
  SetProperty(ready_to_assign_, value, "ReadyToAssign", {"IsOverassigned"});
}

void PlanViewModel::SetIsLoading(bool loading) { SetProperty(is_loading_, loading, "IsLoading"); }
void PlanViewModel::SetIsSaving(bool saving) { SetProperty(is_saving_, saving, "IsSaving"); }

// Saves can overlap, so they are counted. With two running the count is 2; the first EndSaving
// leaves 1 and the flag on, the second reaches 0 and clears it. Each path out of a save has to
// call EndSaving once.
void PlanViewModel::BeginSaving() {
  ++saving_count_;
  SetIsSaving(true);
}

void PlanViewModel::EndSaving() {
  // The count stops at zero, so a surplus call cannot make it negative and keep later saves from
  // clearing the flag.
  if (saving_count_ > 0) --saving_count_;
  if (saving_count_ == 0) SetIsSaving(false);
}

void PlanViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, "ErrorMessage");
}

void PlanViewModel::SetFetchStatus(const QString& status) {
  SetProperty(fetch_status_, status, "FetchStatus", {"HasFetchStatus"});
}

void PlanViewModel::SetShowDeleteBanner(bool show) {
  SetProperty(show_delete_banner_, show, "ShowDeleteBanner");
}

void PlanViewModel::SetDeleteBannerText(const QString& text) {
  SetProperty(delete_banner_text_, text, "DeleteBannerText");
}

void PlanViewModel::SetIsNarrow(bool narrow) {
  SetProperty(is_narrow_, narrow, "IsNarrow", {"IsWide"});
}

void PlanViewModel::SetIsHeaderStacked(bool stacked) {
  SetProperty(is_header_stacked_, stacked, "IsHeaderStacked");
}

bool PlanViewModel::ShowPriceActions() const {
  // Needs both a price service and at least one exposure; without the service the price actions
  // stay hidden whatever the exposures are.
  return prices_ != nullptr && currency_exposure_->HasCurrencyExposures();
}

void PlanViewModel::SetSelectedRow(QObject* row) {
  if (selected_row_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedRow"));
  selected_row_ = row;
  OnPropertyChanged(QStringLiteral("SelectedRow"));
  // Both answers are worked out from the selected row, so they are announced after the new row is
  // in place.
  OnPropertyChanged(QStringLiteral("CanRenameSelected"));
  OnPropertyChanged(QStringLiteral("CanDeleteSelected"));
}

bool PlanViewModel::CanRenameSelected() const {
  return qobject_cast<CategoryRowViewModel*>(selected_row_.data()) != nullptr ||
         qobject_cast<CategoryGroupViewModel*>(selected_row_.data()) != nullptr;
}

void PlanViewModel::SetUncategorizedRow(UncategorizedRowViewModel* row) {
  // Passing the row already shown must stop here, or the code below would delete the row still in
  // use.
  if (uncategorized_row_ == row) return;
  UncategorizedRowViewModel* old = uncategorized_row_;
  OnPropertyChanging(QStringLiteral("UncategorizedRow"));
  uncategorized_row_ = row;
  OnPropertyChanged(QStringLiteral("UncategorizedRow"));
  // Later, so a delegate still bound to it lets go first.
  if (old) old->deleteLater();
}

// Collects rows from folded groups too, unlike RebuildFlatRows. The result is a new vector, so a
// caller can walk it while the lists change, though the rows themselves may still be deleted.
std::vector<CategoryRowViewModel*> PlanViewModel::AllCategoryRows() const {
  std::vector<CategoryRowViewModel*> rows;
  for (CategoryGroupViewModel* group : category_groups_->Typed()) {
    for (CategoryRowViewModel* row : group->Categories().Typed()) rows.push_back(row);
  }
  return rows;
}

// Searches by pointer, so a row that a reload has replaced is in no group and gives null.
CategoryGroupViewModel* PlanViewModel::GroupOf(const CategoryRowViewModel* row) const {
  for (CategoryGroupViewModel* group : category_groups_->Typed()) {
    if (group->Categories().IndexOf(row) >= 0) return group;
  }
  return nullptr;
}

// ---- loading ----

void PlanViewModel::StartLoad() { StartAsync(LoadAsync()); }

QCoro::Task<> PlanViewModel::LoadAsync() {
  // Each load takes a number and only the newest may fill the screen. If the month changes twice
  // quickly, the loads get 1 and 2; when load 1 resumes it finds 2 in load_generation_ and leaves
  // without touching the rows.
  const quint64 generation = ++load_generation_;
  const auto is_latest = [this, generation] { return generation == load_generation_; };
  SetIsLoading(true);
  SetErrorMessage(QString());
  SetFetchStatus(QString());
  // Copied once, so both passes ask for the same month and mode.
  const YearMonth month = current_month_;
  const AsOfMode mode = as_of_mode_;
  try {
    // Both passes over the records start now and run side by side on the thread pool.
    QCoro::Task<Result<BudgetState>> state_pass =
        budget_->GetStateAsync(month, mode, LifetimeToken());
    QCoro::Task<Result<CategoryState>> uncategorized_pass =
        budget_->GetUncategorizedStateAsync(month, mode, LifetimeToken());
    // Both results are awaited before anything on screen changes, so the figures, the groups and
    // the uncategorized row are replaced together.
    Result<BudgetState> state = co_await WhileAlive(std::move(state_pass));
    Result<CategoryState> uncategorized = co_await WhileAlive(std::move(uncategorized_pass));
    // A later load owns the screen now; it clears the flag when it ends.
    if (!is_latest()) co_return;
    // A failed load shows its message and keeps the rows and figures of the last good one.
    if (!state.IsOk()) {
      SetErrorMessage(state.Error().Message);
      SetIsLoading(false);
      co_return;
    }

    const BudgetState& loaded = state.Value();
    SetReadyToAssign(loaded.ReadyToAssign);
    // An amount without a commodity leaves the last known plan currency in place, which the
    // exposures and the add-price dialog still need.
    if (!loaded.ReadyToAssign.Commodity.Symbol.isEmpty()) {
      plan_currency_ = loaded.ReadyToAssign.Commodity.Symbol;
    }
    currency_exposure_->SetReportingCurrency(plan_currency_);
    currency_exposure_->SetExposures(loaded.CurrencyExposures);

    // The selection moves to the reloaded row of the same category or group.
    QString selected_category;
    QString selected_group;
    // Read before category_groups_ is reset, while the selected row still exists. A category is
    // remembered by its path and a group by its name, since the objects themselves are replaced.
    if (auto* row = qobject_cast<CategoryRowViewModel*>(selected_row_.data())) {
      selected_category = row->PathText();
    } else if (auto* group = qobject_cast<CategoryGroupViewModel*>(selected_row_.data())) {
      selected_group = group->Name();
    }

    // Two parallel lists: displays[i] is the name of *states[i]. Grouped returns its members as
    // indexes into them. The pointers lead into loaded, which lives until this coroutine ends.
    std::vector<QString> displays;
    std::vector<const CategoryState*> states;
    for (auto it = loaded.Categories.cbegin(); it != loaded.Categories.cend(); ++it) {
      displays.push_back(it.key().DisplayName());
      states.push_back(&it.value());
    }

    const std::vector<BudgetCategoryNames::Group> grouping = BudgetCategoryNames::Grouped(displays);
    std::vector<CategoryGroupViewModel*> groups;
    // Stays null when the selected category or group is no longer in the loaded month.
    QObject* reselect = nullptr;
    for (const BudgetCategoryNames::Group& grouped : grouping) {
      const QString& key = grouped.Name;
      auto* group = new CategoryGroupViewModel(this, key);
      std::vector<CategoryRowViewModel*> rows;
      rows.reserve(grouped.Members.size());
      for (const std::size_t member : grouped.Members) {
        const QString& display = displays[member];
        // Inside this loop the name state means one category and hides the outer result.
        const CategoryState& state = *states[member];
        auto* row = new CategoryRowViewModel(this);
        row->SetPath(state.Path);
        row->SetName(GetSubcategoryName(display));
        row->SetFullName(display);
        row->SetGroupName(key);
        row->SetActivity(state.Activity);
        row->SetAvailable(state.Available);
        row->SetBudgetedWithoutNotify(state.Budgeted);
        if (!selected_category.isEmpty() && row->PathText() == selected_category) {
          reselect = row;
        }
        rows.push_back(row);
      }
      group->Categories().Reset(std::move(rows));
      if (!selected_group.isEmpty() && key == selected_group) reselect = group;
      groups.push_back(group);
    }
    // The list the view shows lets go of the old rows before they are deleted, so no delegate
    // is left bound to a deleted row.
    emit rowsReloading();
    flat_rows_->Clear();
    category_groups_->Reset(std::move(groups));

    // If only this pass failed, the earlier uncategorized row stays and the rest of the load still
    // counts.
    if (uncategorized.IsOk()) {
      const CategoryState& stray = uncategorized.Value();
      // Shown when either figure is not zero: 0 activity with 15 still available keeps the row,
      // and 0 with 0 removes it.
      if (!stray.Activity.Amount.IsZero() || !stray.Available.Amount.IsZero()) {
        auto* row = new UncategorizedRowViewModel(this, this);
        row->SetActivity(stray.Activity);
        row->SetAvailable(stray.Available);
        SetUncategorizedRow(row);
      } else {
        SetUncategorizedRow(nullptr);
      }
    }
    // Comes after the uncategorized row is settled, because that row is placed at the top of the
    // flat list.
    RebuildFlatRows();
    // Select also sets the mark on the new row itself, which starts out unselected. With no match
    // the selection is dropped, unless it is the uncategorized row still in use.
    if (reselect) {
      Select(reselect);
    } else if (selected_row_ && selected_row_ != uncategorized_row_) {
      SetSelectedRow(nullptr);
    }
    emit rowsReloaded();
    SetIsLoading(false);
  } catch (const OperationCancelled&) {
    // Cancellation leaves without touching a member, whereas the handler below reads and writes
    // them.
    throw;
  } catch (...) {
    // An older load that fails must not clear the flag while a newer one is still running.
    if (is_latest()) SetIsLoading(false);
    throw;
  }
}

// Brings flat_rows_ in line with the groups by small edits. The order is the uncategorized row if
// it has content, then each group followed by its categories when it is expanded.
void PlanViewModel::RebuildFlatRows() {
  std::vector<QObject*> wanted;
  if (uncategorized_row_ && uncategorized_row_->HasContent()) wanted.push_back(uncategorized_row_);
  for (CategoryGroupViewModel* group : category_groups_->Typed()) {
    wanted.push_back(group);
    if (!group->IsExpanded()) continue;
    for (CategoryRowViewModel* row : group->Categories().Typed()) wanted.push_back(row);
  }
  // Inserts and removes only what changed, so a view keeps its place when a group folds.
  for (int i = 0; i < static_cast<int>(wanted.size()); ++i) {
    QObject* item = wanted[static_cast<std::size_t>(i)];
    // Positions before i already match wanted, so each step only has to put the right item at i.
    if (i < flat_rows_->rowCount() && flat_rows_->At(i) == item) continue;
    const int found = flat_rows_->IndexOf(item);
    if (found > i) {
      // The item sits further down, so what lies between goes. Folding the first group of [G1, a,
      // b, G2] wants [G1, G2]: at i = 1, G2 is found at 3, and 2 and then 1 are removed. Going
      // backwards keeps the remaining indexes valid. An item removed here but wanted later is
      // inserted again at its turn.
      for (int k = found - 1; k >= i; --k) flat_rows_->RemoveAt(k);
    } else if (found >= 0) {
      flat_rows_->Move(found, i);
    } else {
      flat_rows_->Insert(i, item);
    }
  }
  // What is left past the wanted length is no longer shown, such as the categories of a last group
  // that was folded.
  while (flat_rows_->rowCount() > static_cast<int>(wanted.size())) {
    flat_rows_->RemoveAt(flat_rows_->rowCount() - 1);
  }
}

// Marks the one matching group or category and clears the mark on the others, then records the
// selection. The row must already be in category_groups_ to get its mark; null clears them all.
void PlanViewModel::Select(QObject* row) {
  for (CategoryGroupViewModel* group : category_groups_->Typed()) {
    group->SetIsSelected(group == row);
    for (CategoryRowViewModel* category : group->Categories().Typed()) {
      category->SetIsSelected(category == row);
    }
  }
  SetSelectedRow(row);
}

QString PlanViewModel::GetMasterCategory(const QString& name) {
  return BudgetCategoryNames::MasterCategory(name);
}

QString PlanViewModel::GetSubcategoryName(const QString& name) {
  return BudgetCategoryNames::SubcategoryName(name);
}

QCoro::Task<> PlanViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  // A journal that failed to load brings nothing new, so the present rows stay.
  if (!event.Result.IsOk()) co_return;
  // The rows live on this object's thread; a load published elsewhere is handed over.
  if (QThread::currentThread() != thread()) {
    // The load generation, the rows and the property signals are used without a lock, so the load
    // has to start on this object's own thread.
    QMetaObject::invokeMethod(
        this, [this] { StartLoad(); }, Qt::QueuedConnection);
    co_return;
  }
  // Started, not awaited: the journal's publisher does not wait for the screen.
  StartLoad();
}

QCoro::Task<> PlanViewModel::ViewCategoryActivityAsync(CategoryRowViewModel* row) {
  if (!row) co_return;
  NavigateToRecordsFiltered navigate;
  // The range is the whole month, first to last day, even when the mode is Today.
  navigate.StartDate = current_month_.FirstDay();
  navigate.EndDate = current_month_.LastDay();
  navigate.CategoryDisplayNames = MakeTextList({row->FullName()});
  co_await WhileAlive(bus_->SendAsync(navigate));
}

QCoro::Task<> PlanViewModel::ViewUncategorizedActivityAsync() {
  NavigateToRecordsFiltered navigate;
  navigate.StartDate = current_month_.FirstDay();
  navigate.EndDate = current_month_.LastDay();
  // Found by text, since these records have no category name to filter by as the method above
  // does.
  navigate.FilterText = QStringLiteral("Uncategorized");
  co_await WhileAlive(bus_->SendAsync(navigate));
}

// ---- assignments and moves ----

void PlanViewModel::ReportUnreadableAmount(const QString& text) {
  SetErrorMessage(QStringLiteral("\"") + text + QStringLiteral("\" is not an amount"));
}

// Shows an assignment before it is written. Raising a category from 100 to 130 gives a difference
// of 30: ready to assign falls by 30 and the category's available rises by 30. Calling it again
// with -30 undoes it. The row's budgeted figure is left to the caller.
void PlanViewModel::ApplyOptimisticAssignment(CategoryRowViewModel* row, Decimal difference) {
  SetReadyToAssign(Money(ready_to_assign_.Amount - difference, ready_to_assign_.Commodity));
  row->SetAvailable(Money(row->Available().Amount + difference, row->Available().Commodity));
  NotifyGroupTotals(row);
}

// Applies one amount to both rows, so it is only right when they share a commodity. Moving 20 from
// a row with 50 to one with 10 gives 30 and 30; calling it with source and target swapped restores
// 50 and 10. Ready to assign does not change.
void PlanViewModel::ApplyOptimisticMove(CategoryRowViewModel* source, CategoryRowViewModel* target,
                                        Decimal amount) {
  source->SetBudgetedWithoutNotify(
      Money(source->Budgeted().Amount - amount, source->Budgeted().Commodity));
  source->SetAvailable(Money(source->Available().Amount - amount, source->Available().Commodity));
  target->SetBudgetedWithoutNotify(
      Money(target->Budgeted().Amount + amount, target->Budgeted().Commodity));
  target->SetAvailable(Money(target->Available().Amount + amount, target->Available().Commodity));
  NotifyGroupTotals(source);
  NotifyGroupTotals(target);
}

void PlanViewModel::NotifyGroupTotals(CategoryRowViewModel* row) {
  // Group totals depend on the rows, so they have to be announced by hand. A row in no group is
  // passed over.
  if (CategoryGroupViewModel* group = GroupOf(row)) group->NotifyTotalsChanged();
}

QCoro::Task<> PlanViewModel::OnBudgetedChangedAsync(CategoryRowViewModel* row, Money old_value,
                                                    Money new_value) {
  // An unchanged amount is not written and causes no reload.
  if (!row || old_value == new_value) co_return;
  QPointer<CategoryRowViewModel> guard(row);
  if (!HasPath(row)) {
    // A category typed on screen has no account until its name is saved.
    row->SetBudgetedWithoutNotify(old_value);
    SetErrorMessage(QStringLiteral("Save the category's name before assigning money to it."));
    co_return;
  }
  // Month and path are copied before the first wait. If the user moves to another month while this
  // waits for the lock, the amount still goes to the month it was typed in.
  const YearMonth month = current_month_;
  const AccountPath path = row->Path();
  const Decimal difference = new_value.Amount - old_value.Amount;
  // Ready to assign can only be adjusted when both amounts are in its commodity. Otherwise the
  // difference would mix units, and the figures wait for the reload.
  const bool optimistic = new_value.Commodity == ready_to_assign_.Commodity &&
                          old_value.Commodity == ready_to_assign_.Commodity;
  if (optimistic) ApplyOptimisticAssignment(row, difference);
  BeginSaving();
  SetErrorMessage(QString());
  // Filled inside the try and handled after it, when the write turn has been given up.
  std::optional<QString> failure;
  try {
    // Writes run one at a time. The turn is held to the end of the try block, so the reload after
    // this write is also finished before the next write begins.
    AsyncLock::Releaser turn = co_await WhileAlive(write_lock_.LockAsync(LifetimeToken()));
    const Result<Unit> written =
        co_await WhileAlive(budget_->SetAllocationAsync(month, path, new_value, LifetimeToken()));
    if (written.IsOk()) {
      // Replaces the early figures with the stored ones; the row passed in may be deleted by it
      // and is not used afterwards.
      co_await WhileAlive(LoadAsync());
    } else {
      failure = written.Error().Message;
    }
  } catch (const std::exception&) {
    failure = CaughtFailureMessage();
  }
  if (failure) {
    // Rows replaced by a reload meanwhile already show the stored figures.
    if (guard) {
      guard->SetBudgetedWithoutNotify(old_value);
      // The opposite difference cancels the early change: 30 was applied, so -30 is applied now.
      // Skipped when nothing was shown early.
      if (optimistic) ApplyOptimisticAssignment(guard, -difference);
    }
    SetErrorMessage(*failure);
  }
  EndSaving();
}

QCoro::Task<> PlanViewModel::MoveMoneyAsync(CategoryRowViewModel* source,
                                            CategoryRowViewModel* target, Decimal amount) {
  // Zero and negative amounts are refused, so money cannot flow backwards from target to source.
  if (!source || !target || amount.Sign() <= 0) co_return;
  if (!HasPath(source) || !HasPath(target)) {
    SetErrorMessage(QStringLiteral("Save the category's name before moving money to or from it."));
    co_return;
  }
  QPointer<CategoryRowViewModel> source_guard(source);
  QPointer<CategoryRowViewModel> target_guard(target);
  const YearMonth month = current_month_;
  const AccountPath source_path = source->Path();
  const AccountPath target_path = target->Path();
  const QString source_commodity = source->BudgetedCurrency();
  const QString target_commodity = target->BudgetedCurrency();
  // Compares the commodity texts exactly, and decides whether the move can be shown before it is
  // written.
  const bool same = source_commodity == target_commodity;
  BeginSaving();
  SetErrorMessage(QString());
  std::optional<QString> failure;
  bool applied = false;
  try {
    // Money leaves one envelope in its commodity and arrives in the other's at today's rate.
    Decimal arriving = amount;
    // Two different spellings of one currency need no rate: the amount arrives unchanged, but it
    // is not shown early because the texts differ.
    if (!same && !CurrencyEquivalence::AreSame(source_commodity, target_commodity)) {
      const std::optional<Decimal> rate = co_await WhileAlive(
          budget_->GetRateTodayAsync(source_commodity, target_commodity, LifetimeToken()));
      if (!rate) {
        SetErrorMessage(QStringLiteral("No exchange rate from ") + source_commodity +
                        QStringLiteral(" to ") + target_commodity +
                        QStringLiteral(" is known for today. Add a price, then move the money "
                                       "again."));
        // Returning here skips the end of the method, so the save is closed by hand. No figure has
        // changed yet, so there is nothing to undo.
        EndSaving();
        co_return;
      }
      // 50 at a rate of 0.9137 makes 45.685, which arrives as 45.69 when the target is a currency.
      arriving = RoundForCommodity(amount * *rate, target_commodity);
    }
    // Waiting for the rate can outlast the rows. The move is then dropped without a write, as the
    // budgeted figures it starts from are gone.
    if (!source_guard || !target_guard) {
      EndSaving();
      co_return;
    }
    // The write takes new totals, not the amount moved. They must be worked out before the early
    // change below: with 100 budgeted and 20 moved this gives 80, while afterwards the row would
    // already hold 80 and give 60.
    const Money source_new(source->Budgeted().Amount - amount, source_commodity);
    const Money target_new(target->Budgeted().Amount + arriving, target_commodity);
    if (same) {
      ApplyOptimisticMove(source, target, amount);
      // Remembered so that a failure undoes the move only if it was shown.
      applied = true;
    }
    AsyncLock::Releaser turn = co_await WhileAlive(write_lock_.LockAsync(LifetimeToken()));
    const Result<Unit> written = co_await WhileAlive(budget_->MoveMoneyAsync(
        month, source_path, source_new, target_path, target_new, LifetimeToken()));
    if (written.IsOk()) {
      co_await WhileAlive(LoadAsync());
    } else {
      failure = written.Error().Message;
    }
  } catch (const std::exception&) {
    failure = CaughtFailureMessage();
  }
  if (failure) {
    // Both rows must still be there, since the undo writes to each of them. Rows replaced by a
    // reload need none.
    if (applied && source_guard && target_guard) {
      ApplyOptimisticMove(target_guard, source_guard, amount);
    }
    SetErrorMessage(*failure);
  }
  EndSaving();
}

// ---- categories and groups ----

std::optional<QString> PlanViewModel::NameProblem(const QString& name, const QString& kind) {
  return BudgetCategoryNames::NameProblem(name, kind);
}

// Makes a row that exists only on screen. It has no path, and being marked new makes
// CommitCategoryNameAsync create the category and not rename one.
CategoryRowViewModel* PlanViewModel::NewCategoryRow(CategoryGroupViewModel* group) {
  auto* row = new CategoryRowViewModel(this);
  row->SetName(kNewCategory);
  row->SetFullName(group->Name() + u':' + kNewCategory);
  row->SetIsNew(true);
  row->SetGroupName(group->Name());
  return row;
}

// Nothing is written here. LoadAsync builds its groups from stored categories, so the new group
// lasts past a reload only once a category in it has been saved.
void PlanViewModel::AddCategoryGroup() {
  SetShowDeleteBanner(false);
  const auto taken = [this](const QString& name) {
    for (CategoryGroupViewModel* group : category_groups_->Typed()) {
      if (group->Name() == name) return true;
    }
    return false;
  };
  QString name = kNewGroup;
  // Counts up to the first free name: with "New Group" and "New Group 1" taken, the result is "New
  // Group 2".
  for (int n = 1; taken(name); ++n) name = kNewGroup + u' ' + QString::number(n);
  auto* group = new CategoryGroupViewModel(this, name);
  // RebuildFlatRows leaves out the categories of a folded group, and the new row has to be visible
  // for its name to be typed.
  group->SetIsExpanded(true);
  CategoryRowViewModel* row = NewCategoryRow(group);
  group->Categories().Append(row);
  category_groups_->Append(group);
  RebuildFlatRows();
  // Needs the row in its group and the group in category_groups_, because Select sets its marks by
  // walking them.
  Select(row);
  row->SetIsEditing(true);
}

void PlanViewModel::AddCategoryToGroup(CategoryGroupViewModel* group) {
  if (!group) return;
  CategoryRowViewModel* row = NewCategoryRow(group);
  // Goes to the top of the group, directly under its heading.
  group->Categories().Insert(0, row);
  RebuildFlatRows();
  Select(row);
  row->SetIsEditing(true);
}

void PlanViewModel::RenameSelected() {
  if (auto* row = qobject_cast<CategoryRowViewModel*>(selected_row_.data())) {
    row->SetIsEditing(true);
  } else if (auto* group = qobject_cast<CategoryGroupViewModel*>(selected_row_.data())) {
    group->SetIsEditing(true);
  }
}

// Only asks the question; ConfirmDeleteAsync does the deleting. The number in a group's question
// counts its unsaved rows as well.
void PlanViewModel::DeleteSelected() {
  if (auto* row = qobject_cast<CategoryRowViewModel*>(selected_row_.data())) {
    SetDeleteBannerText(QStringLiteral("Delete category ") + row->Name() + u'?');
  } else if (auto* group = qobject_cast<CategoryGroupViewModel*>(selected_row_.data())) {
    SetDeleteBannerText(
        QStringLiteral("Delete group ") + group->Name() + QStringLiteral(" and its ") +
        QString::number(group->Categories().rowCount()) + QStringLiteral(" categories?"));
  } else {
    return;
  }
  SetShowDeleteBanner(true);
}

QCoro::Task<> PlanViewModel::ConfirmDeleteAsync() {
  if (auto* row = qobject_cast<CategoryRowViewModel*>(selected_row_.data())) {
    // The list is replaced and not added to, so rows left from an earlier selection are not
    // deleted with this one.
    selected_categories_.clear();
    selected_categories_.emplace_back(row);
    auto* command = static_cast<AsyncCommand*>(DeleteSelectedCategoriesCommand());
    co_await WhileAlive(command->ExecuteAsync());
  } else if (auto* group = qobject_cast<CategoryGroupViewModel*>(selected_row_.data())) {
    co_await WhileAlive(DeleteCategoryGroupAsync(group));
  }
  // Reached after a failed deletion too, since both methods report failures through the error
  // message and return normally. The banner closes and the message stays.
  SetSelectedRow(nullptr);
  SetShowDeleteBanner(false);
}

QCoro::Task<> PlanViewModel::DeleteSelectedCategoriesAsync() {
  if (selected_categories_.empty()) co_return;
  BeginSaving();
  SetErrorMessage(QString());
  // A copy, because ConfirmDeleteAsync can refill selected_categories_ while a deletion is
  // awaited, which would upset the loop.
  const std::vector<QPointer<CategoryRowViewModel>> rows = selected_categories_;
  try {
    for (const QPointer<CategoryRowViewModel>& row : rows) {
      if (!row) continue;
      // A new row was never stored, so taking it off the screen is enough.
      if (row->IsNew()) {
        RemoveCategoryFromGroup(row);
        continue;
      }
      QPointer<CategoryRowViewModel> guard = row;
      const QString name = row->FullName();
      const Result<Unit> deleted =
          co_await WhileAlive(budget_->DeleteCategoryAsync(name, LifetimeToken()));
      if (!deleted.IsOk()) {
        SetErrorMessage(deleted.Error().Message);
        // The first refusal ends the loop. Rows deleted before it stay deleted, and the later ones
        // are not tried.
        break;
      }
      // The row may have been replaced by a reload during the wait; the new rows then need no
      // removal.
      if (guard) RemoveCategoryFromGroup(guard);
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
  }
  EndSaving();
  selected_categories_.clear();
  RebuildFlatRows();
}

QCoro::Task<> PlanViewModel::DeleteCategoryGroupAsync(CategoryGroupViewModel* group) {
  if (!group) co_return;
  QPointer<CategoryGroupViewModel> guard(group);
  BeginSaving();
  SetErrorMessage(QString());
  // Each deletion reloads the journal and so the rows; the names are taken now.
  QStringList names;
  for (CategoryRowViewModel* row : group->Categories().Typed()) {
    // Unsaved rows have nothing to delete in the budget and simply go with the group.
    if (!row->IsNew()) names.append(row->FullName());
  }
  // Stays true when the group has only unsaved rows: no name is collected, the loop does not run,
  // and the group is removed from the screen alone.
  bool all_deleted = true;
  try {
    for (const QString& name : names) {
      const Result<Unit> deleted =
          co_await WhileAlive(budget_->DeleteCategoryAsync(name, LifetimeToken()));
      if (!deleted.IsOk()) {
        SetErrorMessage(deleted.Error().Message);
        all_deleted = false;
        break;
      }
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
    all_deleted = false;
  }
  // After a failure the group stays, as some of its categories still exist. After a reload the
  // guard is null and the screen is already up to date.
  if (all_deleted && guard) {
    // The shown list lets go of the group and its rows before they are deleted.
    flat_rows_->Remove(guard);
    for (CategoryRowViewModel* row : guard->Categories().Typed()) flat_rows_->Remove(row);
    category_groups_->Remove(guard);
    RebuildFlatRows();
  }
  EndSaving();
}

void PlanViewModel::RemoveCategoryFromGroup(CategoryRowViewModel* row) {
  // Looked up first, because the row can no longer be traced to its group once it is removed.
  CategoryGroupViewModel* group = GroupOf(row);
  if (!group) return;
  if (selected_row_ == row) SetSelectedRow(nullptr);
  // The shown list lets go of a row before it is deleted, so no delegate stays bound to it.
  flat_rows_->Remove(row);
  // The row is not to be used after this line.
  group->Categories().Remove(row);
  // A group that loses its last category is removed as well, in the same order: selection, shown
  // list, then the list that owns it.
  if (group->Categories().rowCount() == 0) {
    if (selected_row_ == group) SetSelectedRow(nullptr);
    flat_rows_->Remove(group);
    category_groups_->Remove(group);
  }
}

// Creates or renames the category, depending on whether the row is new, and updates the row only
// after the write succeeded. The result tells the caller whether to keep the typed name.
QCoro::Task<bool> PlanViewModel::CommitCategoryNameAsync(CategoryRowViewModel* row, QString name) {
  if (!row || name.trimmed().isEmpty()) co_return false;
  if (const std::optional<QString> problem = NameProblem(name, QStringLiteral("Category"))) {
    SetErrorMessage(*problem);
    co_return false;
  }
  QPointer<CategoryRowViewModel> guard(row);
  BeginSaving();
  SetErrorMessage(QString());
  const QString full_name = row->GroupName() + u':' + name;
  bool saved = false;
  try {
    Result<Unit> result = Unit{};
    if (row->IsNew()) {
      result = co_await WhileAlive(
          accounts_->EnsureBudgetCategoryExistsAsync(full_name, true, LifetimeToken()));
    } else {
      // FullName still holds the stored name here, as it changes only after a successful save.
      const QString old_name = row->FullName();
      result =
          co_await WhileAlive(accounts_->RenameCategoryAsync(old_name, full_name, LifetimeToken()));
    }
    if (result.IsOk()) {
      // Counts as saved even when the row has been replaced meanwhile, because the write itself
      // went through.
      saved = true;
      if (guard) {
        guard->SetName(name);
        guard->SetFullName(full_name);
        // From now on a commit renames. Together with the path set below, this also lets money be
        // assigned to the category or moved.
        guard->SetIsNew(false);
        guard->SetPath(AccountPath(kExpensesPrefix + full_name, false));
      }
    } else {
      SetErrorMessage(result.Error().Message);
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
  }
  EndSaving();
  co_return saved;
}

QCoro::Task<bool> PlanViewModel::RenameCategoryGroupAsync(CategoryGroupViewModel* group,
                                                          QString name) {
  const GroupName target = GroupName::From(name);
  if (!group || target.Value.isEmpty()) co_return false;
  if (const std::optional<QString> problem = NameProblem(name, QStringLiteral("Group"))) {
    SetErrorMessage(*problem);
    co_return false;
  }
  QPointer<CategoryGroupViewModel> guard(group);
  BeginSaving();
  SetErrorMessage(QString());
  bool saved = false;
  try {
    // The stored name is taken from the first saved category. PlanNamedRowViewModel shows the
    // typed name before it saves, so the group's own name may already be the new one, while its
    // rows change only after success.
    std::optional<GroupName> old;
    for (CategoryRowViewModel* row : group->Categories().Typed()) {
      if (!row->IsNew()) {
        old = GroupName::From(row->GroupName());
        break;
      }
    }
    Result<Unit> result = Unit{};
    // With no saved category, or with the name unchanged, there is nothing to write and the rename
    // succeeds on screen alone.
    if (old && old->Value != target.Value) {
      result =
          co_await WhileAlive(accounts_->RenameCategoryGroupAsync(*old, target, LifetimeToken()));
    }
    if (result.IsOk()) {
      saved = true;
      if (guard) {
        // Each row's full name is built from the group's name, so it has to follow:
        // "Food:Groceries" becomes "Home:Groceries" when the group is renamed to "Home".
        for (CategoryRowViewModel* row : guard->Categories().Typed()) {
          row->SetGroupName(name);
          row->SetFullName(name + u':' + row->Name());
          row->SetPath(AccountPath(kExpensesPrefix + name + u':' + row->Name(), false));
        }
        guard->SetName(name);
      }
    } else {
      SetErrorMessage(result.Error().Message);
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
  }
  EndSaving();
  co_return saved;
}

// ---- prices ----

QCoro::Task<> PlanViewModel::FetchPricesAsync() {
  if (!prices_) co_return;
  SetIsLoading(true);
  SetErrorMessage(QString());
  SetFetchStatus(QString());
  // This copy keeps the service alive for as long as the fetch is awaited.
  std::shared_ptr<IPriceFetchService> prices = prices_;
  PriceFetchResult result;
  try {
    result = co_await WhileAlive(prices->FetchMissingAsync(LifetimeToken()));
  } catch (const OperationCancelled&) {
    throw;
  } catch (...) {
    // The flag set at the start must be cleared before the failure travels on, or the screen would
    // go on showing a load.
    SetIsLoading(false);
    throw;
  }
  const QString status = PlanPriceTexts::FetchStatus(result);
  if (!status.isEmpty()) SetFetchStatus(status);
  // A save that failed, or a service that could not be asked, is said plainly.
  if (!result.Errors.empty()) SetErrorMessage(PlanPriceTexts::FetchErrors(result));
  SetIsLoading(false);
}

QCoro::Task<> PlanViewModel::AddPriceAsync() {
  if (!prices_) co_return;
  SetErrorMessage(QString());
  SetFetchStatus(QString());
  ShowAddPriceCommand command(MakeTextList(currency_exposure_->UnpricedForEntry()), plan_currency_);
  co_await WhileAlive(bus_->SendAsync(command));
  // The count comes from the command once the send has finished. Zero leaves the status line
  // empty, as it was cleared above.
  const int added = co_await WhileAlive(command.Result());
  if (added > 0) SetFetchStatus(PlanPriceTexts::Added(added));
}

// ---- commands ----

Command* PlanViewModel::PreviousMonthCommand() {
  // Goes through SetCurrentMonth, so each step starts a load. After several quick steps only the
  // newest load fills the rows.
  return EnsureCommand(previous_month_command_,
                       [this] { SetCurrentMonth(current_month_.AddMonths(-1)); });
}

Command* PlanViewModel::NextMonthCommand() {
  return EnsureCommand(next_month_command_,
                       [this] { SetCurrentMonth(current_month_.AddMonths(1)); });
}

Command* PlanViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage(QString()); });
}

Command* PlanViewModel::ViewCategoryActivityCommand() {
  // A parameter that is not a category row turns into null here, and ViewCategoryActivityAsync
  // does nothing with null.
  return EnsureAsyncCommand(view_category_activity_command_, [this](QVariant parameter) {
    return ViewCategoryActivityAsync(
        qobject_cast<CategoryRowViewModel*>(parameter.value<QObject*>()));
  });
}

Command* PlanViewModel::RenameSelectedCommand() {
  return EnsureCommand(rename_selected_command_, [this] { RenameSelected(); });
}

Command* PlanViewModel::DeleteSelectedCommand() {
  return EnsureCommand(delete_selected_command_, [this] { DeleteSelected(); });
}

Command* PlanViewModel::ConfirmDeleteCommand() {
  return EnsureAsyncCommand(confirm_delete_command_, [this] { return ConfirmDeleteAsync(); });
}

Command* PlanViewModel::CancelDeleteCommand() {
  return EnsureCommand(cancel_delete_command_, [this] { CancelDelete(); });
}

Command* PlanViewModel::AddCategoryGroupCommand() {
  return EnsureCommand(add_category_group_command_, [this] { AddCategoryGroup(); });
}

Command* PlanViewModel::AddCategoryToGroupCommand() {
  // Anything but a group turns into null, which AddCategoryToGroup ignores.
  return EnsureCommand(add_category_to_group_command_, [this](const QVariant& parameter) {
    AddCategoryToGroup(qobject_cast<CategoryGroupViewModel*>(parameter.value<QObject*>()));
  });
}

// Works on selected_categories_, which ConfirmDeleteAsync fills just before it runs this command;
// with an empty list it does nothing.
Command* PlanViewModel::DeleteSelectedCategoriesCommand() {
  return EnsureAsyncCommand(delete_selected_categories_command_,
                            [this] { return DeleteSelectedCategoriesAsync(); });
}

Command* PlanViewModel::FetchPricesCommand() {
  return EnsureAsyncCommand(fetch_prices_command_, [this] { return FetchPricesAsync(); });
}

Command* PlanViewModel::AddPriceCommand() {
  return EnsureAsyncCommand(add_price_command_, [this] { return AddPriceAsync(); });
}

}  // namespace quintavel
