/*
 * Turns the filter bar, the search text and the sort column into a query that runs on the thread
 * pool, and shows its result as row view models made a batch at a time. Journal records come from
 * the repository into the shared lists, a query pass picks and orders them, and the accepted
 * result replaces the indexes, the balances and, when asked, the rows. The indexes point into the
 * list the pass was run on, so the two are replaced together. Bus commands only note filters and
 * ask for the section; the next show or load applies them. Refreshes and journal loads that arrive
 * during a save are put off by flags.
 */
#include "Ui/ViewModels/Register/RecordsViewModel.h"

#include <algorithm>
#include <chrono>

#include "Application/Contracts/IBulkRenameService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/MemoryTuning.h"
#include "Common/OffThread.h"
#include "Common/Tasks.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/Register/RegisterFilterBanner.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

namespace {

// Counts records, not rows, because a transfer can take several rows. With 450 filtered records
// the materialized count goes 200, 400, 450.
constexpr std::size_t kBatchSize = 200;
// A search waits this long after the last change of the text, so quick typing ends in one query
// instead of one per letter.
constexpr std::chrono::milliseconds kSearchDelay{150};

}  // namespace

RecordsViewModel::RecordsViewModel(std::shared_ptr<IRecordRepo> records,
                                   std::shared_ptr<IAccountRepo> accounts,
                                   std::shared_ptr<IBulkRenameService> bulk_rename,
                                   std::shared_ptr<IAttachmentService> attachments,
                                   std::shared_ptr<IBus> bus, QObject* parent)
    : ViewModelBase(parent),
      record_repo_(std::move(records)),
      account_repo_(std::move(accounts)),
      bulk_rename_(std::move(bulk_rename)),
      attachments_(std::move(attachments)),
      bus_(std::move(bus)),
      lists_(std::make_shared<RegisterLists>()),
      records_(new ObjectList<RecordRowViewModel>(ObjectListModel::Ownership::Owning, this)),
      selected_records_(
          new ObjectList<RecordRowViewModel>(ObjectListModel::Ownership::Borrowing, this)),
      filtered_source_(lists_->Records),
      write_lock_(std::make_shared<AsyncLock>()) {
  // The bar is kept in a local until its preset is set. RefreshRecordList returns early without a
  // filter bar, so a refresh asked for during this setup does not start a query from a half-built
  // model.
  auto* bar = new ReportFilterBarViewModel(
      record_repo_, account_repo_,
      [this] {
        RefreshRecordList();
        return CompletedTask();
      },
      {}, this);
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  filter_bar_ = bar;
  // Must follow the assignment of filter_bar_: the context captures that pointer now, and with a
  // null one it would offer no category names.
  BuildContext();

  // The bus is optional. Without one the register still loads and filters, but does not hear of
  // journal loads or navigation commands.
  if (bus_) {
    subscriptions_.push_back(bus_->Subscribe<JournalLoadedEvent>(
        [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); }));
    subscriptions_.push_back(bus_->Register<NavigateToRecordsWithAccountFilter>(
        [this](NavigateToRecordsWithAccountFilter command) {
          return OnNavigateWithAccount(std::move(command));
        }));
    subscriptions_.push_back(bus_->Register<NavigateToRecordsWithCategoryFilter>(
        [this](NavigateToRecordsWithCategoryFilter command) {
          return OnNavigateWithCategory(std::move(command));
        }));
    subscriptions_.push_back(bus_->Register<NavigateToRecordsWithCategoriesFilter>(
        [this](NavigateToRecordsWithCategoriesFilter command) {
          return OnNavigateWithCategories(std::move(command));
        }));
    subscriptions_.push_back(
        bus_->Register<NavigateToRecordsFiltered>([this](NavigateToRecordsFiltered command) {
          return OnNavigateFiltered(std::move(command));
        }));
  }
}

RecordsViewModel::~RecordsViewModel() {
  // The handlers hold a plain pointer to this object, so they are disposed of before its members
  // go. A search still waiting out its delay is cancelled too.
  for (Subscriber& subscription : subscriptions_) subscription.Dispose();
  if (search_cancel_) search_cancel_->Cancel();
}

// ---- properties ----

void RecordsViewModel::SetSelectedRecord(RecordRowViewModel* row) {
  if (selected_record_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedRecord"));
  selected_record_ = row;
  OnPropertyChanged(QStringLiteral("SelectedRecord"));
  // Announced along with the selection so that whatever is bound to it is read again for the new
  // row.
  OnPropertyChanged(QStringLiteral("CanShowBothSides"));
}

void RecordsViewModel::SetEditingRecord(RecordRowViewModel* row) {
  if (editing_record_ == row) return;
  OnPropertyChanging(QStringLiteral("EditingRecord"));
  editing_record_ = row;
  OnPropertyChanged(QStringLiteral("EditingRecord"));
}

void RecordsViewModel::SetFilterText(const QString& text) {
  if (!SetProperty(filter_text_, text, QStringLiteral("FilterText"))) return;
  OnFilterTextChanged(text);
}

void RecordsViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

void RecordsViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void RecordsViewModel::SetIsSaving(bool saving) {
  SetProperty(is_saving_, saving, QStringLiteral("IsSaving"));
}

void RecordsViewModel::SetIsQuerying(bool querying) {
  SetProperty(is_querying_, querying, QStringLiteral("IsQuerying"));
}

void RecordsViewModel::SetShowDeleteBanner(bool show) {
  // HasPendingDelete is announced together with the banner, so the two do not drift apart in the
  // view.
  SetProperty(show_delete_banner_, show, QStringLiteral("ShowDeleteBanner"),
              {QStringLiteral("HasPendingDelete")});
}

void RecordsViewModel::SetDeleteBannerText(const QString& text) {
  SetProperty(delete_banner_text_, text, QStringLiteral("DeleteBannerText"));
}

void RecordsViewModel::SetFilterBanner(const QString& text, std::optional<QString> tooltip) {
  SetProperty(filter_banner_text_, text, QStringLiteral("FilterBannerText"));
  SetProperty(filter_banner_tooltip_, std::move(tooltip), QStringLiteral("FilterBannerTooltip"));
}

void RecordsViewModel::SetIsRenameVisible(bool visible) {
  SetProperty(is_rename_visible_, visible, QStringLiteral("IsRenameVisible"));
}

// Replaces the dialog, or closes it when given null. The old one is deleted later rather than at
// once, because handlers of the change just announced may still be using it.
void RecordsViewModel::SetBulkRename(BulkRenameViewModel* dialog) {
  if (bulk_rename_vm_ == dialog) return;
  BulkRenameViewModel* old = bulk_rename_vm_;
  OnPropertyChanging(QStringLiteral("BulkRename"));
  bulk_rename_vm_ = dialog;
  OnPropertyChanged(QStringLiteral("BulkRename"));
  if (old) old->deleteLater();
}

void RecordsViewModel::SetScrollPercent(double percent) {
  // Above 90 the position is just recorded, so staying near the bottom does not ask for a batch on
  // every scroll step.
  if (scroll_percent_ > 90) {
    scroll_percent_ = percent;
    return;
  }
  // Stored before loading, because LoadMoreRecords sets the position back to 0 and that zero has
  // to survive. Going from 85 to 92 loads a batch and leaves 0, so a following 95 can load the
  // next one.
  scroll_percent_ = percent;
  if (percent >= 90 && materialized_count_ < filtered_.size()) LoadMoreRecords();
}

std::optional<QString> RecordsViewModel::SingleSelectedAccountName() const {
  // No account and several accounts both give nullopt; callers that need a fallback take the first
  // selected account themselves.
  if (selected_accounts_.size() != 1) return std::nullopt;
  return selected_accounts_.front();
}

std::vector<Record> RecordsViewModel::FilteredSortedRecords() const {
  // Copies the whole filtered result in display order, including records whose rows have not been
  // made yet. A transfer shown as two rows appears here once.
  std::vector<Record> records;
  records.reserve(filtered_.size());
  for (std::uint32_t i : filtered_) records.push_back((*filtered_source_)[i]);
  return records;
}

// ---- commands ----

Command* RecordsViewModel::ToolbarDeleteCommand() {
  return EnsureAsyncCommand(toolbar_delete_command_, [this] { return ToolbarDelete(); });
}

Command* RecordsViewModel::CancelPendingDeleteCommand() {
  return EnsureCommand(cancel_pending_delete_command_, [this] { CancelPendingDelete(); });
}

Command* RecordsViewModel::ShowAttachmentsCommand() {
  // The condition depends on the selection, so NotifySelectionChanged has to tell this command to
  // check it again.
  return EnsureAsyncCommand(
      show_attachments_command_, [this] { return ShowAttachments(); },
      [this] { return CanShowAttachments(); });
}

Command* RecordsViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}

Command* RecordsViewModel::AddRecordCommand() {
  return EnsureCommand(add_record_command_, [this] { AddRecord(); });
}

Command* RecordsViewModel::ShowRenameCommand() {
  return EnsureCommand(show_rename_command_, [this] { ShowRename(); });
}

Command* RecordsViewModel::FilterToTransferCommand() {
  // The row arrives from the view as a QObject in a QVariant. Anything else casts to null, which
  // FilterToTransfer ignores.
  return EnsureAsyncCommand(filter_to_transfer_command_, [this](QVariant parameter) {
    return FilterToTransfer(qobject_cast<RecordRowViewModel*>(parameter.value<QObject*>()));
  });
}

Command* RecordsViewModel::DeleteRecordCommand() {
  return EnsureAsyncCommand(delete_record_command_, [this] { return DeleteRecord(); });
}

Command* RecordsViewModel::ClearFilterCommand() {
  return EnsureCommand(clear_filter_command_, [this] { ClearFilter(); });
}

// ---- loading ----

void RecordsViewModel::BuildContext() {
  // Rows keep the context they were made from, and ReusableRows accepts just those of the current
  // one. Building a new context therefore makes the next pass remake every row. The bar is held
  // weakly, so a context that outlives it returns an empty list of names.
  auto context = std::make_shared<RecordContext>(lists_, [bar = QPointer(filter_bar_)] {
    QStringList names;
    if (!bar) return names;
    for (const FilterItem* item : bar->AvailableCategories().Typed()) names.append(item->Name());
    return names;
  });
  // Rows can call back after this model is gone; the weak pointer then turns the call into a task
  // that is already complete.
  QPointer<RecordsViewModel> self(this);
  context->SaveCallback = [self](RecordRowViewModel* row) -> QCoro::Task<> {
    return self ? self->SaveRecordAsync(row) : CompletedTask();
  };
  context->FilterToTransferCallback = [self](RecordRowViewModel* row) -> QCoro::Task<> {
    return self ? self->FilterToTransfer(row) : CompletedTask();
  };
  context->AttachmentsCallback = [self](RecordRowViewModel* row) -> QCoro::Task<> {
    return self ? self->OpenAttachmentsAsync(row) : CompletedTask();
  };
  context_ = std::move(context);
  // The new context has no currency catalog of its own yet, so the next query must be free to ask
  // for one even if the list is the same.
  catalog_requested_for_.reset();
}

void RecordsViewModel::SetRecordList(std::shared_ptr<const RecordList> records) {
  // A null list becomes an empty one, since the queries dereference this pointer without checking
  // it.
  lists_->Records = records ? std::move(records) : std::make_shared<const RecordList>();
}

QCoro::Task<> RecordsViewModel::TakeJournalRecordsAsync() {
  // Takes the new list without running a query. The rows on screen still index filtered_source_,
  // which keeps the earlier list until a pass replaces both. A failed read leaves everything as it
  // was.
  Result<IRecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  if (records.IsOk()) SetRecordList(records.Value());
}

QCoro::Task<> RecordsViewModel::LoadAsync() {
  // Accounts and filter options are read before the records, because the context and the query's
  // filter are built from them. A pending delete is dropped first, as it refers to rows about to
  // be replaced.
  CancelPendingDelete();
  SetIsLoading(true);
  SetErrorMessage({});
  try {
    std::shared_ptr<const std::vector<Account>> accounts =
        co_await WhileAlive(account_repo_->GetAllAsync(LifetimeToken()));
    if (accounts) lists_->Accounts = accounts;
    co_await WhileAlive(filter_bar_->LoadFilterOptionsAsync());
    // From here on the existing rows belong to an old context and will not be reused, which is why
    // the selection below is remembered by record and account and not by row pointer.
    BuildContext();
    Result<IRecordRepo::SharedRecords> records =
        co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
    // A failed read shows its message and leaves the earlier records and rows on screen; it ends
    // the load normally instead of throwing.
    if (!records.IsOk()) {
      SetErrorMessage(records.Error().Message);
      SetIsLoading(false);
      co_return;
    }
    SetRecordList(records.Value());
    if (!ApplyPendingFilters()) {
      // The same view over the journal as it is now: the selected rows stay selected and the
      // rows do not move under the pointer.
      keep_place_next_pass_ = true;
      // Noted before the refresh, which clears the selection. New rows are left out, since they
      // have no saved record to be found by afterwards.
      selected_to_keep_.clear();
      for (const RecordRowViewModel* row : selected_records_->Typed()) {
        if (!row->IsNew()) selected_to_keep_.push_back({row->Id(), row->AccountName()});
      }
      current_to_keep_.reset();
      if (selected_record_ && !selected_record_->IsNew()) {
        current_to_keep_ = ShownRecord{selected_record_->Id(), selected_record_->AccountName()};
      }
    }
    co_await WhileAlive(RefreshRecordListAsync());
  } catch (const OperationCancelled&) {
    // Cancellation passes through without touching the model; other exceptions clear the loading
    // flag first, so the view does not stay busy.
    throw;
  } catch (...) {
    SetIsLoading(false);
    throw;
  }
  loaded_once_ = true;
  SetIsLoading(false);
}

QCoro::Task<> RecordsViewModel::ShowAsync() {
  // Shown while a load is under way (the start shows the register before every screen has
  // taken the journal's load): that load shows the journal as it is now, and showing does not
  // read it a second time.
  if (is_loading_ && !navigation_filters_.HasPending()) co_return;
  // Compared by pointer with the list on show: the same list means the journal has not been
  // replaced, and then at most the pending navigation filters need a query.
  Result<IRecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  if (!loaded_once_ || !records.IsOk() || records.Value() != lists_->Records) {
    // Set before the load is awaited, so a load that fails still counts. A later visit loads again
    // when the repository's list differs from the one held.
    loaded_once_ = true;
    co_await WhileAlive(LoadAsync());
    co_return;
  }
  if (ApplyPendingFilters()) co_await WhileAlive(RefreshRecordListAsync());
}

bool RecordsViewModel::ApplyPendingFilters() {
  // No value means nothing was pending. An empty text is a value too: it clears an earlier search.
  // Returning true obliges the caller to run a query, and makes LoadAsync give up keeping the
  // place.
  const std::optional<QString> search = navigation_filters_.ApplyTo(*filter_bar_);
  if (!search) return false;
  SetFilterText(*search);
  ClearTransferFocus();
  return true;
}

void RecordsViewModel::ClearTransferFocus() {
  transfer_focus_id_.reset();
  transfer_focus_accounts_.clear();
}

RegisterFilter RecordsViewModel::CurrentFilter() {
  // Not a plain getter: it also records the selected accounts and the single and multiple account
  // flags, which MaterializeBatch reads later to decide how many rows a record gets and whose
  // amount they show.
  RegisterFilter filter;
  // With all dates chosen the range stays unset, so no record is left out for its date.
  if (filter_bar_->SelectedPreset() != DateRangePreset::AllDates) {
    filter.Start = filter_bar_->EffectiveStartDate();
    filter.End = filter_bar_->EffectiveEndDate();
  }
  filter.SearchText = filter_text_;
  const QStringList selected =
      FilterItemExtensions::SelectedNames(filter_bar_->AvailableAccounts());
  const QSet<QString> selected_set(selected.begin(), selected.end());
  // The focus on one transfer lasts while the selected accounts are exactly those it was set with.
  // If it was set for Checking and Savings, ticking Cash as well makes the sets differ and drops
  // it. This has to come before the focus is copied into the filter.
  if (transfer_focus_id_ && selected_set != transfer_focus_accounts_) ClearTransferFocus();
  filter.SelectedAccounts = selected;
  filter.AccountsNarrowed = FilterItemExtensions::IsNarrowed(filter_bar_->AvailableAccounts());
  filter.TransferFocus = transfer_focus_id_;
  if (FilterItemExtensions::IsNarrowed(filter_bar_->AvailableCategories())) {
    filter.CategoriesNarrowed = true;
    const QStringList categories =
        FilterItemExtensions::SelectedNames(filter_bar_->AvailableCategories());
    filter.SelectedCategories = QSet<QString>(categories.begin(), categories.end());
  }
  selected_accounts_ = selected;
  SetProperty(is_single_account_selected_, selected.size() == 1,
              QStringLiteral("IsSingleAccountSelected"));
  is_multi_account_ = selected.size() > 1;
  return filter;
}

void RecordsViewModel::RefreshRecordList() {
  if (!filter_bar_) return;
  if (IsSaving()) {
    // Shown once the writes are done, so the user's filter change is not lost.
    refresh_after_writes_ = true;
    return;
  }
  // The selection borrows rows that the coming pass may remove, so it is emptied first. LoadAsync
  // has its own copy to restore from.
  ClearSelection();
  StartAsync(RunQueryAsync(QueryUse::Rematerialize));
}

QCoro::Task<> RecordsViewModel::RefreshRecordListAsync() {
  // Waits until no pass is running, not just for the one started here. During a save the refresh
  // is only noted, so this can finish with the rows unchanged.
  RefreshRecordList();
  co_await WhileAlive(WaitForQueriesAsync());
}

void RecordsViewModel::RebuildFilteredSortedAndBalances() {
  // Leaves the rows in place and renews the indexes and balances, unless a remake of the rows is
  // still owed; RunQueryAsync then does that instead.
  StartAsync(RunQueryAsync(QueryUse::BalancesOnly));
}

QCoro::Task<> RecordsViewModel::RebuildFilteredSortedAndBalancesAsync() {
  co_await WhileAlive(RunQueryAsync(QueryUse::BalancesOnly));
}

QCoro::Task<> RecordsViewModel::WaitForQueriesAsync() {
  // Waiters are released when a pass ends, so waiting with none running could go on without end.
  if (!query_passes_.IsRunning()) co_return;
  co_await WhileAlive(query_passes_.WhenIdle());
}

QCoro::Task<> RecordsViewModel::RunQueryAsync(QueryUse use) {
  // A newer pass supersedes an older one; when the older one was to remake the rows, the newer
  // one does that instead.
  if (use == QueryUse::Rematerialize) {
    // Stays set until a result has really remade the rows. If a filter change is overtaken by a
    // balances pass, that pass finds the flag and remakes them, so the change is not lost.
    rematerialize_pending_ = true;
  } else if (rematerialize_pending_) {
    use = QueryUse::Rematerialize;
  }
  // The flag is taken by passes that remake rows; a balances pass does not reach the exchange and
  // leaves it for the next one.
  const bool keep_place =
      use == QueryUse::Rematerialize && std::exchange(keep_place_next_pass_, false);
  const quint64 generation = query_passes_.Supersede();
  RegisterFilter filter = CurrentFilter();
  const RegisterQueryPasses::Pass pass = query_passes_.Start(generation, lists_->Records);
  SetIsQuerying(true);
  // Amounts sort by what the rows show: the amount of the account a row is made for.
  const std::optional<QString> single = SingleSelectedAccountName();
  // The same choice of account as in MaterializeBatch. If the two differed, sorting by amount
  // would follow figures other than those on the rows.
  QString row_account =
      single ? *single : (selected_accounts_.isEmpty() ? QString() : selected_accounts_.front());
  // The rows ask which commodities are currencies, answered from a catalog of the whole list:
  // made on the pool beside the query, once per list, so that the first rows do not walk every
  // record on this thread.
  const std::shared_ptr<const RecordList> records = lists_->Records;
  const std::shared_ptr<const RecordContext> context = context_;
  std::optional<QCoro::Task<CurrencyCatalog>> catalog;
  // The list last asked for is held weakly, so remembering it does not keep an old journal in
  // memory. Overlapping passes over one list ask for its catalog once.
  if (context && records != catalog_requested_for_.lock() &&
      !context->HasCurrencyCatalogFor(records)) {
    catalog_requested_for_ = records;
    const QString reporting = RecordContext::ReportingCurrency();
    auto make = [records, reporting]() {
      return CurrencyCatalog::FromJournal(*records, reporting);
    };
    // Started before the query is awaited, so the two run side by side. The reporting currency was
    // read beforehand on this thread and travels as a copy.
    catalog.emplace(RunOnPoolAsync(std::move(make)));
  }
  RegisterQueryResult result = co_await WhileAlive(RegisterQueryPasses::RunOnPool(
      pass, std::move(filter), sort_column_, sort_ascending_, std::move(row_account)));
  // Handed over before the result is applied, so rows made from it find the catalog ready. It goes
  // to the context it was asked for, even if context_ has changed since.
  if (catalog) {
    CurrencyCatalog made = co_await WhileAlive(std::move(*catalog));
    context->TakeCurrencyCatalog(records, std::move(made));
  }
  // The current list is passed along with the result, so it can be judged against the journal as
  // it is now and not as it was at the start. A result that is turned down changes nothing on
  // screen.
  if (query_passes_.Finish(pass, result, lists_->Records)) {
    ApplyQueryResult(std::move(result), use, keep_place);
  }
  // A superseded pass may end while a newer one still runs; the busy sign and the waiters are then
  // left to the newer one.
  if (!query_passes_.IsRunning()) {
    SetIsQuerying(false);
    query_passes_.ReleaseWaiters();
    // What the passes let go of (a search's word index being made, the rows and balances of the
    // results replaced) is kept by the pool threads' heaps unless handed back: a search added
    // some 15 MB at a hundred thousand records that stayed until the next edit.
    GiveBackFreedMemorySoon();
  }
}

void RecordsViewModel::ApplyQueryResult(RegisterQueryResult result, QueryUse use, bool keep_place) {
  const int old_count = FilteredCount();
  // filtered_ holds indexes into this list, so a mix of old and new would show the wrong records
  // or read past the end.
  filtered_source_ = std::move(result.Source);
  filtered_ = std::move(result.Filtered);
  running_balances_ = std::move(result.Balances);
  if (old_count != FilteredCount()) OnPropertyChanged(QStringLiteral("FilteredCount"));
  if (use == QueryUse::Rematerialize) {
    rematerialize_pending_ = false;
    materialized_count_ = 0;
    // The rows of records that are still shown stay (with their delegates); the list changes
    // in place, so that a search does not remake every visible row.
    row_to_keep_.reset();
    keeping_place_ = keep_place;
    // Receivers may answer by calling keepRowInPlace while this signal is being delivered.
    // keeping_place_ is set just for that time, so calls at other moments are ignored.
    emit rowsAboutToBeRemade(keep_place);
    keeping_place_ = false;
    // Collected while records_ still holds the old rows; after Update there would be nothing left
    // to reuse.
    RowPool pool = ReusableRows();
    std::vector<RecordRowViewModel*> rows = MaterializeBatch(&pool);
    if (row_to_keep_) {
      // The kept row may lie beyond the first batch.
      const std::size_t through = RecordsThrough(row_to_keep_->Id);
      // For a row whose record is 450th in the result, the first batch reaches 200 and this loop
      // goes on to 400 and then 600, or the end of the result if that comes first. A record that
      // is gone gives 0 and adds no batch.
      while (materialized_count_ < through) {
        std::vector<RecordRowViewModel*> batch = MaterializeBatch(&pool);
        rows.insert(rows.end(), batch.begin(), batch.end());
      }
    }
    remaking_rows_ = true;
    records_->Update(std::move(rows));
    remaking_rows_ = false;
    // The keys of made_for_ are plain row pointers. Entries of rows no longer listed are dropped
    // here, so that pointers to deleted rows do not pile up in it.
    QHash<const RecordRowViewModel*, std::optional<QString>> listed;
    for (const RecordRowViewModel* row : records_->Typed()) {
      const auto found = made_for_.constFind(row);
      if (found != made_for_.cend()) listed.insert(row, *found);
    }
    made_for_ = std::move(listed);
    if (keep_place) {
      std::vector<RecordRowViewModel*> selected;
      // Two remembered rows can lead to the same one: if a transfer was selected under two
      // accounts and now has a single row, ListedRow returns that row for both. It is added once.
      for (const ShownRecord& shown : selected_to_keep_) {
        RecordRowViewModel* row = ListedRow(shown.Id, shown.Account);
        if (row && std::find(selected.begin(), selected.end(), row) == selected.end()) {
          selected.push_back(row);
        }
      }
      RecordRowViewModel* current =
          current_to_keep_ ? ListedRow(current_to_keep_->Id, current_to_keep_->Account) : nullptr;
      if (!selected.empty() || current) {
        selected_records_->Reset(std::move(selected));
        SetSelectedRecord(current);
        NotifySelectionChanged();
      }
    }
    // Forgotten whether or not they were used, so that a later pass does not bring back an old
    // selection.
    selected_to_keep_.clear();
    current_to_keep_.reset();
    OnPropertyChanged(QStringLiteral("Records"));
    OnPropertyChanged(QStringLiteral("CanLoadMore"));
    UpdateFilterBanner();
    // Looked up in the updated list before the note is cleared. The signal carries -1 when no row
    // was to be kept or its record is no longer shown.
    RecordRowViewModel* kept =
        row_to_keep_ ? ListedRow(row_to_keep_->Id, row_to_keep_->Account) : nullptr;
    row_to_keep_.reset();
    emit rowsRemade(kept ? records_->IndexOf(kept) : -1);
    return;
  }
  // The result may have shrunk while the rows stayed: with 200 records materialized and 180 left,
  // the count becomes 180 and does not exceed the result.
  materialized_count_ = std::min(materialized_count_, filtered_.size());
  ApplyBalancesToRows();
  OnPropertyChanged(QStringLiteral("CanLoadMore"));
}

std::size_t RecordsViewModel::RecordsThrough(const RecordId& id) const {
  // The record's places in the source list are found reading it in order, then the first row
  // that shows one of them: reading the records in the rows' order jumps all over the heap, and
  // held up the UI thread for 45 ms at a million records when the row was gone (another journal
  // opened).
  std::vector<std::uint32_t> places;
  for (auto it = filtered_source_->begin(); it != filtered_source_->end(); ++it) {
    if (it->Id == id) places.push_back(static_cast<std::uint32_t>(it.Index()));
  }
  // The result is a count, not an index: a record in the first place gives 1, and 0 means it is
  // not shown at all.
  if (places.empty()) return 0;
  for (std::size_t i = 0; i < filtered_.size(); ++i) {
    if (std::find(places.begin(), places.end(), filtered_[i]) != places.end()) return i + 1;
  }
  return 0;
}

RecordRowViewModel* RecordsViewModel::ListedRow(const RecordId& id, const QString& account) const {
  // Prefers the row for the given account, ignoring case, and falls back to the first row of the
  // same record. A transfer once shown under Savings is thus still found when only its Checking
  // row is left. An empty account accepts the first match; null means the record has no row.
  RecordRowViewModel* any = nullptr;
  for (RecordRowViewModel* row : records_->Typed()) {
    if (row->Id() != id) continue;
    if (account.isEmpty() || row->AccountName().compare(account, Qt::CaseInsensitive) == 0) {
      return row;
    }
    if (!any) any = row;
  }
  return any;
}

void RecordsViewModel::keepRowInPlace(QObject* object) {
  auto* row = qobject_cast<RecordRowViewModel*>(object);
  // New rows are refused because there is no saved record to find them by after the remake. If
  // called more than once in a pass, the last row wins.
  if (!keeping_place_ || !row || row->IsNew()) return;
  row_to_keep_ = ShownRecord{row->Id(), row->AccountName()};
}

void RecordsViewModel::ApplyBalancesToRows() {
  for (RecordRowViewModel* row : records_->Typed()) {
    // A record without a balance in the new result gets none, so an outdated figure does not stay
    // on its row.
    const auto found = running_balances_.constFind(row->Id());
    row->SetRunningBalance(found == running_balances_.cend() ? std::nullopt
                                                             : std::optional<Decimal>(*found));
  }
}

RecordRowViewModel* RecordsViewModel::MakeRow(const Record& record,
                                              const std::optional<QString>& account) {
  // The row has no parent here; it belongs to records_ once it is put in that list. The account it
  // was asked for is noted because ReusableRows builds the pool key from it.
  auto* row = new RecordRowViewModel(context_, record, account);
  made_for_.insert(row, account);
  return row;
}

namespace {

QString PoolKey(const RecordId& id, const std::optional<QString>& account) {
  // The separators keep a row made for no account apart from one made for a named account: id 7
  // gives "7-" without an account and "7|Cash" with Cash.
  return id.ToString() + (account ? QStringLiteral("|") + *account : QStringLiteral("-"));
}

}  // namespace

RecordsViewModel::RowPool RecordsViewModel::ReusableRows() const {
  RowPool pool;
  for (RecordRowViewModel* row : records_->Typed()) {
    // Only a row exactly as a new one would be: made from this load's context, with no edit,
    // mark or save under way.
    const auto made_for = made_for_.constFind(row);
    if (made_for == made_for_.cend() || row->Context() != context_ || !row->BackingRecord() ||
        row->IsNew() || row->IsDirty() || row->IsPendingDelete() || row->IsEditingSplit() ||
        held_rows_.contains(row)) {
      continue;
    }
    pool.insert(PoolKey(row->Id(), *made_for), row);
  }
  return pool;
}

RecordRowViewModel* RecordsViewModel::TakeOrMakeRow(const Record& record,
                                                    const std::optional<QString>& account,
                                                    RowPool* pool) {
  if (pool != nullptr) {
    // Taking the row out of the pool prevents it from being listed twice. The same id is not
    // enough: a record whose contents changed gets a new row.
    RecordRowViewModel* row = pool->take(PoolKey(record.Id, account));
    if (row != nullptr && *row->BackingRecord() == record) {
      // MaterializeBatch sets a balance just for a single selected account, so a reused row must
      // not bring along the one from the previous view.
      row->SetRunningBalance(std::nullopt);
      return row;
    }
  }
  return MakeRow(record, account);
}

std::vector<RecordRowViewModel*> RecordsViewModel::MaterializeBatch() {
  return MaterializeBatch(nullptr);
}

std::vector<RecordRowViewModel*> RecordsViewModel::MaterializeBatch(RowPool* pool) {
  std::vector<RecordRowViewModel*> rows;
  // Continues where the last batch stopped, so callers that start over must set
  // materialized_count_ to 0 first.
  const std::size_t start = materialized_count_;
  const std::size_t end = std::min(start + kBatchSize, filtered_.size());
  const std::optional<QString> single = SingleSelectedAccountName();
  const std::optional<QString> first_selected =
      selected_accounts_.isEmpty() ? std::nullopt
                                   : std::optional<QString>(selected_accounts_.front());
  const QSet<QString> selected(selected_accounts_.begin(), selected_accounts_.end());
  for (std::size_t i = start; i < end; ++i) {
    const Record& record = (*filtered_source_)[filtered_[i]];
    // With several accounts selected, a transfer gets a row for each selected account it touches.
    // Between Checking and Savings, both selected, it takes two rows; with Checking and Cash
    // selected it takes one, for Checking; with neither it falls back to the first selected
    // account.
    if (is_multi_account_ && record.IsTransfer()) {
      QStringList names;
      for (const QString& name : RegisterQuery::GetAssetLiabilityAccountNames(record)) {
        if (selected.contains(name)) names.append(name);
      }
      // Sorted by name, so the rows of one transfer keep the same order whatever order its
      // accounts are listed in.
      names.sort();
      if (names.size() >= 2) {
        for (const QString& name : names) rows.push_back(TakeOrMakeRow(record, name, pool));
      } else {
        rows.push_back(TakeOrMakeRow(
            record, names.isEmpty() ? first_selected : std::optional<QString>(names.front()),
            pool));
      }
      continue;
    }
    RecordRowViewModel* row = TakeOrMakeRow(record, single ? single : first_selected, pool);
    // A running balance belongs to one account, so rows get none when several or no accounts are
    // selected.
    if (is_single_account_selected_) {
      const auto found = running_balances_.constFind(record.Id);
      if (found != running_balances_.cend()) row->SetRunningBalance(*found);
    }
    rows.push_back(row);
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows[k]->SetOriginalOrder(static_cast<int>(start + k));
  }
  // Moves on by records even when transfers made more rows than that, as it is compared with the
  // size of filtered_.
  materialized_count_ = end;
  return rows;
}

void RecordsViewModel::LoadMoreRecords() {
  if (materialized_count_ >= filtered_.size()) return;
  for (RecordRowViewModel* row : MaterializeBatch()) records_->Append(row);
  OnPropertyChanged(QStringLiteral("CanLoadMore"));
  // Lets SetScrollPercent ask for the next batch when the view gets near the bottom again.
  scroll_percent_ = 0;
}

void RecordsViewModel::LoadAllRecords() {
  if (materialized_count_ < filtered_.size()) {
    std::vector<RecordRowViewModel*> rows = records_->Typed();
    while (materialized_count_ < filtered_.size()) {
      std::vector<RecordRowViewModel*> batch = MaterializeBatch();
      rows.insert(rows.end(), batch.begin(), batch.end());
    }
    // One reset instead of an insertion per row.
    records_->Reset(std::move(rows));
  }
  OnPropertyChanged(QStringLiteral("CanLoadMore"));
}

QCoro::Task<> RecordsViewModel::SortByColumnAsync(QString column, bool ascending) {
  // The sort members are set before the query starts, because RunQueryAsync reads them when it
  // sends the pass to the pool.
  SetProperty(sort_column_, column, QStringLiteral("SortColumn"));
  SetProperty(sort_ascending_, ascending, QStringLiteral("SortAscending"));
  ClearSelection();
  co_await WhileAlive(RunQueryAsync(QueryUse::Rematerialize));
}

void RecordsViewModel::sortByColumn(const QString& column, bool ascending) {
  StartAsync(SortByColumnAsync(column, ascending));
}

void RecordsViewModel::AppendFacet(QStringList& parts, QStringList& tooltip_lines,
                                   const QString& label, const QStringList& names, int most) {
  RegisterFilterBanner::AppendFacet(parts, tooltip_lines, label, names, most);
}

void RecordsViewModel::UpdateFilterBanner() {
  // Worked out anew after each remake of the rows, so the banner describes the filters as they
  // stand when the rows appear.
  RegisterFilterBanner banner = RegisterFilterBanner::For(*filter_bar_, filter_text_);
  SetFilterBanner(banner.Text, std::move(banner.Tooltip));
}

void RecordsViewModel::OnFilterTextChanged(const QString& text) {
  // Each change of the text cancels the wait of the one before. Typing "caf" and then "cafe"
  // within the delay leaves just the second search waiting. Clearing the text skips the delay and
  // shows the full list at once.
  if (search_cancel_) search_cancel_->Cancel();
  search_cancel_ = std::make_shared<CancellationTokenSource>();
  if (text.isEmpty()) {
    RefreshRecordList();
    return;
  }
  StartAsync(DebouncedSearchAsync(search_cancel_->Token()));
}

QCoro::Task<> RecordsViewModel::DebouncedSearchAsync(CancellationToken cancel) {
  co_await WhileAlive(Delay(kSearchDelay, cancel));
  RefreshRecordList();
}

QCoro::Task<> RecordsViewModel::FilterToTransfer(RecordRowViewModel* row) {
  // Needs a transfer between at least two different accounts; with one there is no other side to
  // show, and the filters stay as they are.
  if (!row || !row->IsTransfer()) co_return;
  const QStringList accounts = row->TransferAccounts();
  const QSet<QString> names(accounts.begin(), accounts.end());
  if (names.size() <= 1) co_return;
  // Set before the accounts are ticked, so a query started by that change already carries the
  // focus. CurrentFilter keeps it as long as the bar's selection equals these names.
  transfer_focus_id_ = row->Id();
  transfer_focus_accounts_ = names;
  FilterItemExtensions::SetSelection(filter_bar_->AvailableAccounts(), [&](const FilterItem& item) {
    return names.contains(item.Name());
  });
  RefreshRecordList();
}

void RecordsViewModel::ClearFilter() {
  SetFilterText(QString());
  ClearTransferFocus();
  filter_bar_->SetSelectedPreset(DateRangePreset::AllDates);
  for (FilterItem* item : filter_bar_->AvailableAccounts().Typed()) {
    if (!item->IsSelected()) item->SetIsSelected(true);
  }
  for (FilterItem* item : filter_bar_->AvailableCategories().Typed()) {
    if (!item->IsSelected()) item->SetIsSelected(true);
  }
  // Needed even though clearing the text can refresh too: when the text was already empty,
  // SetFilterText does nothing.
  RefreshRecordList();
}

void RecordsViewModel::ClearSelection() {
  // With nothing selected no change is announced, so a pending delete is not cancelled by a
  // needless call.
  if (selected_records_->IsEmpty() && !selected_record_) return;
  selected_records_->Clear();
  SetSelectedRecord(nullptr);
  NotifySelectionChanged();
}

void RecordsViewModel::NotifySelectionChanged() {
  // A pending delete was asked for with the earlier selection in view, so it does not carry over
  // to the new one.
  CancelPendingDelete();
  OnPropertyChanged(QStringLiteral("HasSelectedRecords"));
  ShowAttachmentsCommand()->NotifyCanExecuteChanged();
}

void RecordsViewModel::setSelection(const QVariantList& rows) {
  // Values that are not rows and repeated rows are dropped, since one row listed twice would be
  // handled twice by whatever works through the selection.
  std::vector<RecordRowViewModel*> items;
  for (const QVariant& value : rows) {
    auto* row = qobject_cast<RecordRowViewModel*>(value.value<QObject*>());
    if (row && std::find(items.begin(), items.end(), row) == items.end()) items.push_back(row);
  }
  selected_records_->Reset(std::move(items));
  NotifySelectionChanged();
}

void RecordsViewModel::toggleSelection(QObject* object) {
  auto* row = qobject_cast<RecordRowViewModel*>(object);
  if (!row) return;
  // Remove tells whether the row was selected; if it was not, it is added, which makes this a
  // toggle.
  if (!selected_records_->Remove(row)) selected_records_->Append(row);
  NotifySelectionChanged();
}

// ---- navigation and journal loads ----

QCoro::Task<> RecordsViewModel::RequestRecordsSection() {
  if (!bus_) co_return;
  const ShowSectionRequested request(MainViewModel::kRecords);
  co_await WhileAlive(bus_->PublishCore(request));
}

QCoro::Task<> RecordsViewModel::OnNavigateWithAccount(NavigateToRecordsWithAccountFilter command) {
  // Noted before the section is asked for, because showing the section is what applies the pending
  // filters. The other navigation handlers keep the same order.
  navigation_filters_.ForAccount(command.AccountDisplayName);
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateWithCategory(
    NavigateToRecordsWithCategoryFilter command) {
  navigation_filters_.ForCategory(command.CategoryDisplayName);
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateWithCategories(
    NavigateToRecordsWithCategoriesFilter command) {
  // A command without a list of categories is passed on as an empty list.
  navigation_filters_.ForCategories(
      command.CategoryDisplayNames
          ? QStringList(command.CategoryDisplayNames->begin(), command.CategoryDisplayNames->end())
          : QStringList());
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateFiltered(NavigateToRecordsFiltered command) {
  // A date range needs both ends; with just one of them the dates are left alone. Each part of the
  // command is optional, and those absent add no filter of their own.
  if (command.StartDate && command.EndDate) {
    navigation_filters_.ForDates(*command.StartDate, *command.EndDate);
  }
  if (command.CategoryDisplayNames) {
    navigation_filters_.ForCategories(
        QStringList(command.CategoryDisplayNames->begin(), command.CategoryDisplayNames->end()));
  }
  if (command.FilterText) navigation_filters_.ForSearch(*command.FilterText);
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  // A journal that failed to load leaves the present rows on screen.
  if (!event.Result.IsOk()) co_return;
  if (IsSaving()) {
    // Read again under a write (one refused because its file changed on disk reads the journal
    // again): shown once the writes are done, rather than left out until the next visit.
    load_after_writes_ = true;
    co_return;
  }
  co_await WhileAlive(LoadAsync());
}

}  // namespace quintavel
