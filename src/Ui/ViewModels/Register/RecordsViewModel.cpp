#include "Ui/ViewModels/Register/RecordsViewModel.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "Common/AsyncLock.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Common/Tasks.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

namespace {

constexpr std::size_t kBatchSize = 200;
constexpr std::chrono::milliseconds kSearchDelay{150};

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

// Runs the register's query on the thread pool, then orders it by a column when one is chosen.
QCoro::Task<RegisterQueryResult> RunQueryOnPool(
    std::shared_ptr<const RecordList> records, RegisterFilter filter,
    std::shared_ptr<const FuzzySearchIndex> index,
    std::shared_ptr<const RegisterAccountIndex> accounts, QString column, bool ascending,
    QString row_account) {
  auto work = [records = std::move(records), filter = std::move(filter), index = std::move(index),
               accounts = std::move(accounts), column = std::move(column), ascending,
               row_account = std::move(row_account)]() {
    RegisterQueryResult result = RegisterQuery::Run(records, filter, index, accounts);
    if (!column.isEmpty()) RegisterQuery::SortByColumn(result, column, ascending, row_account);
    return result;
  };
  return RunOnPoolAsync(std::move(work));
}

// Releases the register's write slot when the write is done.
class WriteSlot {
 public:
  WriteSlot(QPointer<RecordsViewModel> owner, AsyncLock::Releaser held,
            std::function<void()> on_done)
      : owner_(std::move(owner)), held_(std::move(held)), on_done_(std::move(on_done)) {}
  ~WriteSlot() {
    held_.Release();
    if (owner_ && on_done_) on_done_();
  }

 private:
  QPointer<RecordsViewModel> owner_;
  AsyncLock::Releaser held_;
  std::function<void()> on_done_;
};

}  // namespace

RecordsViewModel::RecordsViewModel(std::shared_ptr<RecordRepo> records,
                                   std::shared_ptr<IAccountRepo> accounts,
                                   std::shared_ptr<BulkRenameService> bulk_rename,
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
  auto* bar = new ReportFilterBarViewModel(
      record_repo_, account_repo_,
      [this] {
        RefreshRecordList();
        return CompletedTask();
      },
      {}, this);
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  filter_bar_ = bar;
  BuildContext();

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
  for (Subscriber& subscription : subscriptions_) subscription.Dispose();
  if (search_cancel_) search_cancel_->Cancel();
}

// ---- properties ----

void RecordsViewModel::SetSelectedRecord(RecordRowViewModel* row) {
  if (selected_record_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedRecord"));
  selected_record_ = row;
  OnPropertyChanged(QStringLiteral("SelectedRecord"));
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

void RecordsViewModel::SetBulkRename(BulkRenameViewModel* dialog) {
  if (bulk_rename_vm_ == dialog) return;
  BulkRenameViewModel* old = bulk_rename_vm_;
  OnPropertyChanging(QStringLiteral("BulkRename"));
  bulk_rename_vm_ = dialog;
  OnPropertyChanged(QStringLiteral("BulkRename"));
  if (old) old->deleteLater();
}

void RecordsViewModel::SetScrollPercent(double percent) {
  if (scroll_percent_ > 90) {
    scroll_percent_ = percent;
    return;
  }
  scroll_percent_ = percent;
  if (percent >= 90 && materialized_count_ < filtered_.size()) LoadMoreRecords();
}

std::optional<QString> RecordsViewModel::SingleSelectedAccountName() const {
  if (selected_accounts_.size() != 1) return std::nullopt;
  return selected_accounts_.front();
}

std::vector<Record> RecordsViewModel::FilteredSortedRecords() const {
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
  auto context = std::make_shared<RecordContext>(lists_, [bar = QPointer(filter_bar_)] {
    QStringList names;
    if (!bar) return names;
    for (const FilterItem* item : bar->AvailableCategories().Typed()) names.append(item->Name());
    return names;
  });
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
}

void RecordsViewModel::SetRecordList(std::shared_ptr<const RecordList> records) {
  lists_->Records = records ? std::move(records) : std::make_shared<const RecordList>();
}

QCoro::Task<> RecordsViewModel::TakeJournalRecordsAsync() {
  Result<RecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  if (records.IsOk()) SetRecordList(records.Value());
}

QCoro::Task<> RecordsViewModel::LoadAsync() {
  CancelPendingDelete();
  SetIsLoading(true);
  SetErrorMessage({});
  try {
    std::shared_ptr<const std::vector<Account>> accounts =
        co_await WhileAlive(account_repo_->GetAllAsync(LifetimeToken()));
    if (accounts) lists_->Accounts = accounts;
    co_await WhileAlive(filter_bar_->LoadFilterOptionsAsync());
    BuildContext();
    Result<RecordRepo::SharedRecords> records =
        co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
    if (!records.IsOk()) {
      SetErrorMessage(records.Error().Message);
      SetIsLoading(false);
      co_return;
    }
    SetRecordList(records.Value());
    ApplyPendingFilters();
    co_await WhileAlive(RefreshRecordListAsync());
  } catch (const OperationCancelledException&) {
    throw;
  } catch (...) {
    SetIsLoading(false);
    throw;
  }
  SetIsLoading(false);
}

QCoro::Task<> RecordsViewModel::ShowAsync() {
  Result<RecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  if (!loaded_once_ || !records.IsOk() || records.Value() != lists_->Records) {
    loaded_once_ = true;
    co_await WhileAlive(LoadAsync());
    co_return;
  }
  if (ApplyPendingFilters()) co_await WhileAlive(RefreshRecordListAsync());
}

bool RecordsViewModel::ApplyPendingFilters() {
  if (!pending_account_ && !pending_category_ && !pending_categories_ && !pending_start_ &&
      !pending_search_) {
    return false;
  }
  if (pending_account_) {
    const QString account = *pending_account_;
    FilterItemExtensions::SetSelection(
        filter_bar_->AvailableAccounts(),
        [&](const FilterItem& item) { return item.Name() == account; });
    pending_account_.reset();
  } else {
    FilterItemExtensions::SetSelection(filter_bar_->AvailableAccounts(),
                                       [](const FilterItem&) { return true; });
  }
  if (pending_category_) {
    const QString category = *pending_category_;
    FilterItemExtensions::SetSelection(
        filter_bar_->AvailableCategories(),
        [&](const FilterItem& item) { return item.Name() == category; });
    pending_category_.reset();
  } else if (pending_categories_) {
    const QStringList categories = *pending_categories_;
    FilterItemExtensions::SetSelection(
        filter_bar_->AvailableCategories(),
        [&](const FilterItem& item) { return categories.contains(item.Name()); });
    pending_categories_.reset();
  } else {
    FilterItemExtensions::SetSelection(filter_bar_->AvailableCategories(),
                                       [](const FilterItem&) { return true; });
  }
  if (pending_start_ && pending_end_) {
    filter_bar_->SetCustomStartDate(*pending_start_);
    filter_bar_->SetCustomEndDate(*pending_end_);
    filter_bar_->SetSelectedPreset(DateRangePreset::Custom);
    pending_start_.reset();
    pending_end_.reset();
  } else {
    filter_bar_->SetSelectedPreset(DateRangePreset::AllDates);
  }
  SetFilterText(pending_search_.value_or(QString()));
  pending_search_.reset();
  ClearTransferFocus();
  return true;
}

void RecordsViewModel::ClearTransferFocus() {
  transfer_focus_id_.reset();
  transfer_focus_accounts_.clear();
}

RegisterFilter RecordsViewModel::CurrentFilter() {
  RegisterFilter filter;
  if (filter_bar_->SelectedPreset() != DateRangePreset::AllDates) {
    filter.Start = filter_bar_->EffectiveStartDate();
    filter.End = filter_bar_->EffectiveEndDate();
  }
  filter.SearchText = filter_text_;
  const QStringList selected =
      FilterItemExtensions::SelectedNames(filter_bar_->AvailableAccounts());
  const QSet<QString> selected_set(selected.begin(), selected.end());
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
  ClearSelection();
  StartAsync(RunQueryAsync(QueryUse::Rematerialize));
}

QCoro::Task<> RecordsViewModel::RefreshRecordListAsync() {
  RefreshRecordList();
  co_await WhileAlive(WaitForQueriesAsync());
}

void RecordsViewModel::RebuildFilteredSortedAndBalances() {
  StartAsync(RunQueryAsync(QueryUse::BalancesOnly));
}

QCoro::Task<> RecordsViewModel::RebuildFilteredSortedAndBalancesAsync() {
  co_await WhileAlive(RunQueryAsync(QueryUse::BalancesOnly));
}

QCoro::Task<> RecordsViewModel::WaitForQueriesAsync() {
  if (running_queries_ == 0) co_return;
  TaskCompletionSource<Unit> done;
  query_waiters_.push_back(std::make_shared<TaskCompletionSource<Unit>>(done));
  co_await WhileAlive(done.Task());
}

QCoro::Task<> RecordsViewModel::RunQueryAsync(QueryUse use) {
  // A newer pass supersedes an older one; when the older one was to remake the rows, the newer
  // one does that instead.
  if (use == QueryUse::Rematerialize) {
    rematerialize_pending_ = true;
  } else if (rematerialize_pending_) {
    use = QueryUse::Rematerialize;
  }
  const quint64 generation = ++query_generation_;
  RegisterFilter filter = CurrentFilter();
  std::shared_ptr<const RecordList> records = lists_->Records;
  // The indexes of a record list are built once, by the first pass over it.
  std::shared_ptr<const FuzzySearchIndex> index =
      search_index_source_ == records ? search_index_ : nullptr;
  std::shared_ptr<const RegisterAccountIndex> accounts =
      account_index_source_ == records ? account_index_ : nullptr;
  ++running_queries_;
  SetIsQuerying(true);
  // Amounts sort by what the rows show: the amount of the account a row is made for.
  const std::optional<QString> single = SingleSelectedAccountName();
  QString row_account =
      single ? *single : (selected_accounts_.isEmpty() ? QString() : selected_accounts_.front());
  RegisterQueryResult result = co_await WhileAlive(
      RunQueryOnPool(records, std::move(filter), std::move(index), std::move(accounts),
                     sort_column_, sort_ascending_, std::move(row_account)));
  --running_queries_;
  const bool current = generation == query_generation_;
  if (current) {
    if (result.Source == lists_->Records) {
      if (result.SearchIndex) {
        search_index_ = result.SearchIndex;
        search_index_source_ = result.Source;
      }
      account_index_ = result.AccountIndex;
      account_index_source_ = result.Source;
    }
    ApplyQueryResult(std::move(result), use);
  }
  if (running_queries_ == 0) {
    SetIsQuerying(false);
    std::vector<std::shared_ptr<TaskCompletionSource<Unit>>> waiters;
    waiters.swap(query_waiters_);
    for (const auto& waiter : waiters) waiter->TrySetResult(Unit{});
  }
}

void RecordsViewModel::ApplyQueryResult(RegisterQueryResult result, QueryUse use) {
  const int old_count = FilteredCount();
  filtered_source_ = std::move(result.Source);
  filtered_ = std::move(result.Filtered);
  running_balances_ = std::move(result.Balances);
  if (old_count != FilteredCount()) OnPropertyChanged(QStringLiteral("FilteredCount"));
  if (use == QueryUse::Rematerialize) {
    rematerialize_pending_ = false;
    materialized_count_ = 0;
    std::vector<RecordRowViewModel*> rows = MaterializeBatch();
    remaking_rows_ = true;
    records_->Reset(std::move(rows));
    remaking_rows_ = false;
    OnPropertyChanged(QStringLiteral("Records"));
    OnPropertyChanged(QStringLiteral("CanLoadMore"));
    UpdateFilterBanner();
    return;
  }
  materialized_count_ = std::min(materialized_count_, filtered_.size());
  ApplyBalancesToRows();
  OnPropertyChanged(QStringLiteral("CanLoadMore"));
}

void RecordsViewModel::ApplyBalancesToRows() {
  for (RecordRowViewModel* row : records_->Typed()) {
    const auto found = running_balances_.constFind(row->Id());
    row->SetRunningBalance(found == running_balances_.cend() ? std::nullopt
                                                             : std::optional<Decimal>(*found));
  }
}

RecordRowViewModel* RecordsViewModel::MakeRow(const Record& record,
                                              const std::optional<QString>& account) {
  return new RecordRowViewModel(context_, record, account);
}

std::vector<RecordRowViewModel*> RecordsViewModel::MaterializeBatch() {
  std::vector<RecordRowViewModel*> rows;
  const std::size_t start = materialized_count_;
  const std::size_t end = std::min(start + kBatchSize, filtered_.size());
  const std::optional<QString> single = SingleSelectedAccountName();
  const std::optional<QString> first_selected =
      selected_accounts_.isEmpty() ? std::nullopt
                                   : std::optional<QString>(selected_accounts_.front());
  const QSet<QString> selected(selected_accounts_.begin(), selected_accounts_.end());
  for (std::size_t i = start; i < end; ++i) {
    const Record& record = (*filtered_source_)[filtered_[i]];
    if (is_multi_account_ && record.IsTransfer()) {
      QStringList names;
      for (const QString& name : RegisterQuery::GetAssetLiabilityAccountNames(record)) {
        if (selected.contains(name)) names.append(name);
      }
      names.sort();
      if (names.size() >= 2) {
        for (const QString& name : names) rows.push_back(MakeRow(record, name));
      } else {
        rows.push_back(MakeRow(
            record, names.isEmpty() ? first_selected : std::optional<QString>(names.front())));
      }
      continue;
    }
    RecordRowViewModel* row = MakeRow(record, single ? single : first_selected);
    if (is_single_account_selected_) {
      const auto found = running_balances_.constFind(record.Id);
      if (found != running_balances_.cend()) row->SetRunningBalance(*found);
    }
    rows.push_back(row);
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows[k]->SetOriginalOrder(static_cast<int>(start + k));
  }
  materialized_count_ = end;
  return rows;
}

void RecordsViewModel::LoadMoreRecords() {
  if (materialized_count_ >= filtered_.size()) return;
  for (RecordRowViewModel* row : MaterializeBatch()) records_->Append(row);
  OnPropertyChanged(QStringLiteral("CanLoadMore"));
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
  if (names.size() <= most) {
    parts.append(label + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    return;
  }
  parts.append(label + QStringLiteral(": ") + names.mid(0, most).join(QStringLiteral(", ")) +
               QStringLiteral(", \u2026"));
  if (!tooltip_lines.isEmpty()) tooltip_lines.append(QString());
  tooltip_lines.append(label + QStringLiteral(":"));
  for (const QString& name : names) tooltip_lines.append(QStringLiteral("  ") + name);
}

void RecordsViewModel::UpdateFilterBanner() {
  QStringList parts;
  QStringList tooltip;
  if (filter_bar_->SelectedPreset() != DateRangePreset::AllDates) {
    parts.append(filter_bar_->DateRangeLabel());
  }
  if (!filter_text_.trimmed().isEmpty()) {
    parts.append(QStringLiteral("Search: \"") + filter_text_.trimmed() + QStringLiteral("\""));
  }
  if (FilterItemExtensions::IsNarrowed(filter_bar_->AvailableAccounts())) {
    AppendFacet(parts, tooltip, QStringLiteral("Accounts"),
                FilterItemExtensions::SelectedNames(filter_bar_->AvailableAccounts()), 3);
  }
  if (FilterItemExtensions::IsNarrowed(filter_bar_->AvailableCategories())) {
    AppendFacet(parts, tooltip, QStringLiteral("Categories"),
                FilterItemExtensions::SelectedNames(filter_bar_->AvailableCategories()), 3);
  }
  SetFilterBanner(parts.isEmpty()
                      ? QString()
                      : QStringLiteral("Filtered: ") + parts.join(QStringLiteral("  |  ")),
                  tooltip.isEmpty() ? std::nullopt : std::optional<QString>(tooltip.join(u'\n')));
}

void RecordsViewModel::OnFilterTextChanged(const QString& text) {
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
  if (!row || !row->IsTransfer()) co_return;
  const QStringList accounts = row->TransferAccounts();
  const QSet<QString> names(accounts.begin(), accounts.end());
  if (names.size() <= 1) co_return;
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
  RefreshRecordList();
}

void RecordsViewModel::ClearSelection() {
  if (selected_records_->IsEmpty() && !selected_record_) return;
  selected_records_->Clear();
  SetSelectedRecord(nullptr);
  NotifySelectionChanged();
}

void RecordsViewModel::NotifySelectionChanged() {
  CancelPendingDelete();
  OnPropertyChanged(QStringLiteral("HasSelectedRecords"));
  ShowAttachmentsCommand()->NotifyCanExecuteChanged();
}

void RecordsViewModel::setSelection(const QVariantList& rows) {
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
  if (!selected_records_->Remove(row)) selected_records_->Append(row);
  NotifySelectionChanged();
}

// ---- saving ----

QCoro::Task<std::shared_ptr<void>> RecordsViewModel::BeginWriteAsync() {
  ++writes_in_flight_;
  SetIsSaving(true);
  std::shared_ptr<AsyncLock> lock = write_lock_;
  AsyncLock::Releaser held = co_await WhileAlive(lock->LockAsync(LifetimeToken()));
  QPointer<RecordsViewModel> self(this);
  co_return std::make_shared<WriteSlot>(self, std::move(held), [self] {
    if (!self) return;
    if (--self->writes_in_flight_ > 0) return;
    self->SetIsSaving(false);
    if (std::exchange(self->refresh_after_writes_, false)) self->RefreshRecordList();
  });
}

QStringList RecordsViewModel::EditCategoryNames(const RecordRowViewModel& row) const {
  QStringList names;
  if (row.IsSplit()) {
    if (row.Mode() != SplitMode::Allocation) return names;
    for (const SplitLineViewModel* line : row.SplitLines().Typed()) {
      const QString name = line->AccountName();
      if (name.trimmed().isEmpty() || names.contains(name, Qt::CaseInsensitive)) continue;
      names.append(name);
    }
    return names;
  }
  if (!row.CategoryName().trimmed().isEmpty()) names.append(row.CategoryName());
  return names;
}

bool RecordsViewModel::IsCategoryKnown(const QString& name) const {
  for (const FilterItem* item : filter_bar_->AvailableCategories().Typed()) {
    if (item->Name().compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void RecordsViewModel::AppendCategoryItem(const QString& name) {
  filter_bar_->AvailableCategories().Append(new FilterItem(name, [this] { RefreshRecordList(); }));
}

QCoro::Task<> RecordsViewModel::AddCategoryIfNewAsync(QString name, bool publish) {
  if (name.trimmed().isEmpty() || IsCategoryKnown(name)) co_return;
  AppendCategoryItem(name);
  (void)co_await WhileAlive(account_repo_->EnsureBudgetCategoryExistsAsync(name, publish));
}

QCoro::Task<> RecordsViewModel::CleanupUnusedCategoriesAsync(QStringList names, bool publish,
                                                             std::optional<RecordId> excluded) {
  for (const QString& name : names) {
    bool in_use = false;
    // A category of the plan (a budget declaration) or one holding allocations stays: the plan
    // is built from those declarations, and its allocations would be left without a category.
    const QString budget = QStringLiteral("Budget:") + name;
    for (const Account& account : *lists_->Accounts) {
      if (account.Path.ToString().compare(budget, Qt::CaseInsensitive) == 0) {
        in_use = true;
        break;
      }
    }
    for (const Record& record : *lists_->Records) {
      if (in_use) break;
      if (excluded && record.Id == *excluded) continue;
      for (const Posting& posting : *record.Postings) {
        const bool category = !posting.IsVirtual() && IsCategoryType(posting.Account.InferType()) &&
                              posting.Account.DisplayName().compare(name, Qt::CaseInsensitive) == 0;
        const bool allocation =
            posting.IsVirtual() &&
            posting.Account.ToString().compare(QStringLiteral("[") + budget + QStringLiteral("]"),
                                               Qt::CaseInsensitive) == 0;
        if (category || allocation) {
          in_use = true;
          break;
        }
      }
    }
    if (in_use) continue;
    (void)co_await WhileAlive(account_repo_->DeleteCategoryAsync(name, publish));
  }
}

QCoro::Task<> RecordsViewModel::EnsureEquityAccountsDeclaredAsync(Record record, bool publish) {
  std::vector<AccountPath> declared;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual() || posting.Account.InferType() != AccountType::Equity()) continue;
    if (std::find(declared.begin(), declared.end(), posting.Account) != declared.end()) continue;
    declared.push_back(posting.Account);
    (void)co_await WhileAlive(account_repo_->EnsureAccountDeclaredAsync(posting.Account, publish));
  }
}

void RecordsViewModel::UpdateAllRecord(const Record& replaced, const Record& replacement) {
  const RecordList& list = *lists_->Records;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].Id != replaced.Id) continue;
    RecordList::Builder copy(list.size());
    copy.AppendFrom(list, 0, i);
    copy.Append(replacement);
    copy.AppendFrom(list, i + 1, list.size() - i - 1);
    SetRecordList(std::make_shared<const RecordList>(std::move(copy).Build()));
    return;
  }
}

bool RecordsViewModel::IsRowAlive(const RecordRowViewModel* row) const {
  return row && records_->IndexOf(row) >= 0;
}

// Keeps a row alive while its save runs: a filter or sort pass that remakes the rows meanwhile
// releases the old row objects, and the save still needs the row's values and writes them back.
// A row that is no longer listed once its last save ends is deleted then.
class RecordsViewModel::RowHold {
 public:
  RowHold(RecordsViewModel* owner, RecordRowViewModel* row) : owner_(owner), row_(row) {
    if (!row_) return;
    if (owner_->held_rows_[row_]++ == 0 && row_->parent() == owner_->records_) {
      row_->setParent(owner_);
    }
  }
  RowHold(const RowHold&) = delete;
  RowHold& operator=(const RowHold&) = delete;
  ~RowHold() {
    if (!owner_ || !row_) return;
    if (--owner_->held_rows_[row_] > 0) return;
    owner_->held_rows_.remove(row_);
    if (row_->parent() != owner_) return;
    if (owner_->records_->IndexOf(row_) >= 0) {
      row_->setParent(owner_->records_);
    } else {
      row_->deleteLater();
    }
  }

 private:
  QPointer<RecordsViewModel> owner_;
  QPointer<RecordRowViewModel> row_;
};

QCoro::Task<> RecordsViewModel::SaveRecordAsync(RecordRowViewModel* row) {
  QPointer<RecordRowViewModel> guarded(row);
  const RowHold hold(this, row);
  // Committed while the rows are being remade (a sort or filter pass ends the open edit): the
  // save goes on once the new rows are in place, never touching the list in its reset.
  if (remaking_rows_) co_await WhileAlive(Delay(std::chrono::milliseconds(0)));
  // Saves wait for the writes asked for before them (the journal's one write path takes them
  // in order); none is dropped.
  std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
  if (!guarded) co_return;
  SetErrorMessage({});
  try {
    co_await WhileAlive(SaveRowAsync(guarded));
  } catch (const OperationCancelledException&) {
    throw;
  } catch (const std::exception& error) {
    SetErrorMessage(ExceptionMessage(error));
  }
}

QCoro::Task<> RecordsViewModel::SaveRowAsync(QPointer<RecordRowViewModel> row) {
  if (!row->IsDirty()) co_return;  // written by an earlier save in the queue
  const QStringList categories = EditCategoryNames(*row);
  const quint64 generation = row->EditGeneration();
  const Record updated = row->ToRecord();

  const auto finish = [&](const Record& saved) {
    if (row->EditGeneration() == generation) {
      row->UpdateFromRecord(saved);
    } else {
      row->RebaseOnSaved(saved);
    }
  };

  if (row->IsNew()) {
    Result<Record> saved = co_await WhileAlive(record_repo_->AddAsync(updated, true));
    if (!saved.IsOk()) {
      SetErrorMessage(saved.Error().Message);
      co_return;
    }
    for (const QString& name : categories) co_await WhileAlive(AddCategoryIfNewAsync(name, false));
    co_await WhileAlive(EnsureEquityAccountsDeclaredAsync(saved.Value(), false));
    co_await WhileAlive(TakeJournalRecordsAsync());
    if (!row) co_return;
    finish(saved.Value());
    if (records_->IndexOf(row) < 0) {
      // The rows were remade while it saved: the new record gets its row from a fresh pass.
      RefreshRecordList();
      co_return;
    }
    MoveRecordAfterReorder(row);
    InsertTransferDualRows(saved.Value(), row);
    co_return;
  }

  if (row->BackingRecord() && updated == *row->BackingRecord()) {
    // Nothing the journal holds would change.
    if (row->EditGeneration() == generation) row->MarkClean();
    co_return;
  }
  const QStringList original = row->OriginalCategoryNames();
  for (const QString& name : categories) co_await WhileAlive(AddCategoryIfNewAsync(name, false));
  if (!row) co_return;
  QStringList removed;
  for (const QString& name : original) {
    if (!categories.contains(name, Qt::CaseInsensitive)) removed.append(name);
  }
  co_await WhileAlive(EnsureEquityAccountsDeclaredAsync(updated, false));
  if (!row) co_return;
  const RecordId id = row->Id();
  const std::optional<Record> replaced = row->BackingRecord();
  Result<Record> saved =
      co_await WhileAlive(record_repo_->UpdateAsync(updated, row->BackingRecord(), true));
  if (!saved.IsOk()) {
    SetErrorMessage(saved.Error().Message);
    co_return;
  }
  co_await WhileAlive(TakeJournalRecordsAsync());
  // Only once the record no longer uses them: a failed write leaves every declaration.
  if (!removed.isEmpty()) co_await WhileAlive(CleanupUnusedCategoriesAsync(removed, false, id));
  for (const QString& name : categories) {
    if (!IsCategoryKnown(name)) AppendCategoryItem(name);
  }
  if (!row) co_return;
  finish(saved.Value());
  // The other rows of the same record (a transfer shown from both sides, or the row a sort or
  // filter pass made while this one was saving) show what was saved.
  std::vector<RecordRowViewModel*> others;
  for (RecordRowViewModel* other : records_->Typed()) {
    if (other == row || !other->BackingRecord() || !replaced ||
        other->BackingRecord()->Id != replaced->Id || other->IsDirty()) {
      continue;
    }
    other->UpdateFromRecord(saved.Value());
    others.push_back(other);
  }
  if (records_->IndexOf(row) < 0) {
    for (RecordRowViewModel* other : others) MoveRecordAfterReorder(other);
  }
  MoveRecordAfterReorder(row);
}

void RecordsViewModel::MoveRecordAfterReorder(RecordRowViewModel* row) {
  const int index = records_->IndexOf(row);
  if (index < 0) return;
  const int target = SortedIndexOf(row, index);
  if (target != index) records_->Move(index, target);
  RebuildFilteredSortedAndBalances();
}

void RecordsViewModel::moveRecordAfterReorder(QObject* row) {
  MoveRecordAfterReorder(qobject_cast<RecordRowViewModel*>(row));
}

bool RecordsViewModel::RowSortsBefore(const RecordRowViewModel& a,
                                      const RecordRowViewModel& b) const {
  // The rows' order follows the chosen column, so a saved row lands where a fresh sort would
  // put it and a row whose sort value did not change stays where it is.
  int order = 0;
  const auto compare = [](const auto& left, const auto& right) {
    return left < right ? -1 : (right < left ? 1 : 0);
  };
  const auto text = [](const QString& left, const QString& right) {
    return QString::compare(left, right, Qt::CaseInsensitive);
  };
  if (sort_column_.isEmpty()) {
    order = -compare(a.Date(), b.Date());
  } else if (sort_column_ == QStringLiteral("Date")) {
    order = compare(a.Date(), b.Date());
  } else if (sort_column_ == QStringLiteral("Amount")) {
    order = compare(a.Amount(), b.Amount());
  } else if (sort_column_ == QStringLiteral("Status")) {
    order = compare(a.StatusValue(), b.StatusValue());
  } else if (sort_column_ == QStringLiteral("Payee")) {
    order = text(a.Payee(), b.Payee());
  } else if (sort_column_ == QStringLiteral("Memo")) {
    order = text(a.Memo(), b.Memo());
  } else if (sort_column_ == QStringLiteral("Account")) {
    order = text(a.AccountName(), b.AccountName());
  } else if (sort_column_ == QStringLiteral("Category")) {
    order = text(a.CategoryName(), b.CategoryName());
  }
  if (!sort_column_.isEmpty() && !sort_ascending_) order = -order;
  if (order != 0) return order < 0;
  return a.OriginalOrder() < b.OriginalOrder();
}

int RecordsViewModel::SortedIndexOf(const RecordRowViewModel* row, int current) const {
  if (records_->IsEmpty()) return 0;
  int before = 0;
  const std::vector<RecordRowViewModel*> rows = records_->Typed();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (i == current) continue;
    const RecordRowViewModel& other = *rows[static_cast<std::size_t>(i)];
    // Exact ties (the two rows of one transfer) keep their places.
    if (RowSortsBefore(other, *row) || (i < current && !RowSortsBefore(*row, other))) ++before;
  }
  return before;
}

void RecordsViewModel::InsertTransferDualRows(const Record& record, RecordRowViewModel* row) {
  if (!is_multi_account_ || !record.IsTransfer()) return;
  const QSet<QString> selected(selected_accounts_.begin(), selected_accounts_.end());
  QStringList names;
  for (const QString& name : RegisterQuery::GetAssetLiabilityAccountNames(record)) {
    if (selected.contains(name)) names.append(name);
  }
  if (names.size() < 2) return;
  int index = records_->IndexOf(row);
  if (index < 0) return;
  names.sort();
  for (const QString& name : names) {
    if (name.compare(row->AccountName(), Qt::CaseInsensitive) == 0) continue;
    RecordRowViewModel* other = MakeRow(record, name);
    other->SetOriginalOrder(row->OriginalOrder());
    records_->Insert(++index, other);
  }
}

RecordRowViewModel* RecordsViewModel::AddRecord() {
  auto* row = new RecordRowViewModel(context_, std::nullopt, std::nullopt);
  if (const std::optional<QString> single = SingleSelectedAccountName()) {
    row->SetAccountName(*single);
    row->MarkClean();
  }
  records_->Insert(0, row);
  SetSelectedRecord(row);
  return row;
}

void RecordsViewModel::ShowRename() {
  auto* dialog = new BulkRenameViewModel(bulk_rename_, this);
  connect(dialog, &BulkRenameViewModel::RequestClose, this, [this] {
    SetIsRenameVisible(false);
    SetBulkRename(nullptr);
    StartAsync(LoadAsync());
  });
  SetBulkRename(dialog);
  SetIsRenameVisible(true);
}

// ---- deleting ----

void RecordsViewModel::MarkSelectedForDeletion() {
  const std::vector<RecordRowViewModel*> rows = selected_records_->Typed();
  if (rows.empty()) return;
  for (RecordRowViewModel* row : rows) row->SetIsPendingDelete(true);
  SetDeleteBannerText(rows.size() == 1 ? QStringLiteral("1 record marked for deletion")
                                       : QString::number(rows.size()) +
                                             QStringLiteral(" records marked for deletion"));
  SetShowDeleteBanner(true);
}

void RecordsViewModel::CancelPendingDelete() {
  for (RecordRowViewModel* row : records_->Typed()) {
    if (row->IsPendingDelete()) row->SetIsPendingDelete(false);
  }
  SetShowDeleteBanner(false);
}

QCoro::Task<> RecordsViewModel::ToolbarDelete() {
  if (show_delete_banner_) {
    co_await WhileAlive(DeleteRecord());
  } else {
    MarkSelectedForDeletion();
  }
}

void RecordsViewModel::SelectNextRecord(int index) {
  if (records_->IsEmpty() || index < 0) {
    SetSelectedRecord(nullptr);
    return;
  }
  SetSelectedRecord(records_->At(std::min(index, records_->rowCount() - 1)));
}

QCoro::Task<> RecordsViewModel::DeleteRecord() {
  const std::vector<RecordRowViewModel*> rows = selected_records_->Typed();
  if (rows.empty()) co_return;
  std::vector<RecordId> ids;
  QStringList categories;
  for (const RecordRowViewModel* row : rows) {
    if (!row->IsNew() && std::find(ids.begin(), ids.end(), row->Id()) == ids.end()) {
      ids.push_back(row->Id());
    }
    if (!row->IsTransfer() && !row->CategoryName().trimmed().isEmpty() &&
        !categories.contains(row->CategoryName())) {
      categories.append(row->CategoryName());
    }
  }
  const int index = records_->IndexOf(rows.front());
  for (RecordRowViewModel* row : rows) {
    if (row->IsNew()) records_->Remove(row);
  }
  if (ids.empty()) {
    selected_records_->Clear();
    SetShowDeleteBanner(false);
    SelectNextRecord(index);
    NotifySelectionChanged();
    co_return;
  }

  std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
  SetErrorMessage({});
  Result<int> deleted = co_await WhileAlive(record_repo_->DeleteManyAsync(ids));
  if (!deleted.IsOk()) {
    SetErrorMessage(deleted.Error().Message);
  } else {
    for (RecordRowViewModel* row : records_->Typed()) {
      if (std::find(ids.begin(), ids.end(), row->Id()) != ids.end()) records_->Remove(row);
    }
    co_await WhileAlive(TakeJournalRecordsAsync());
    co_await WhileAlive(CleanupUnusedCategoriesAsync(categories, true, std::nullopt));
    RebuildFilteredSortedAndBalances();
  }
  selected_records_->Clear();
  SetShowDeleteBanner(false);
  SelectNextRecord(index);
  NotifySelectionChanged();
}

// ---- status ----

ClearedStatus RecordsViewModel::NextStatus(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Uncleared:
      return ClearedStatus::Pending;
    case ClearedStatus::Pending:
      return ClearedStatus::Cleared;
    case ClearedStatus::Cleared:
      break;
  }
  return ClearedStatus::Uncleared;
}

QString RecordsViewModel::StatusLabel(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Pending:
      return QStringLiteral("Pending");
    case ClearedStatus::Cleared:
      return QStringLiteral("Cleared");
    case ClearedStatus::Uncleared:
      break;
  }
  return QStringLiteral("Uncleared");
}

QCoro::Task<> RecordsViewModel::CycleStatusAsync(RecordRowViewModel* row) {
  if (!row) co_return;
  row->SetStatus(NextStatus(row->Status()));
  co_await WhileAlive(row->CommitChangesAsync());
}

QCoro::Task<> RecordsViewModel::CycleStatusAsync(std::vector<RecordRowViewModel*> rows) {
  if (rows.empty()) co_return;
  const ClearedStatus status = NextStatus(rows.front()->Status());
  std::vector<RecordRowViewModel*> written;
  for (RecordRowViewModel* row : rows) {
    row->SetStatus(status);
    if (!row->IsNew()) written.push_back(row);
  }
  if (written.empty()) co_return;
  if (written.size() == 1) {
    co_await WhileAlive(written.front()->CommitChangesAsync());
    co_return;
  }
  co_await WhileAlive(BatchUpdateStatusAsync(std::move(written), status));
}

void RecordsViewModel::cycleStatus(QObject* object) {
  auto* row = qobject_cast<RecordRowViewModel*>(object);
  if (!row) return;
  const std::vector<RecordRowViewModel*> selected = selected_records_->Typed();
  if (selected.size() > 1 && std::find(selected.begin(), selected.end(), row) != selected.end()) {
    StartAsync(CycleStatusAsync(selected));
    return;
  }
  StartAsync(CycleStatusAsync(row));
}

QCoro::Task<> RecordsViewModel::BatchUpdateStatusAsync(std::vector<RecordRowViewModel*> rows,
                                                       ClearedStatus status) {
  std::vector<QPointer<RecordRowViewModel>> guarded(rows.begin(), rows.end());
  const QString message = QStringLiteral("Set ") + QString::number(rows.size()) +
                          QStringLiteral(" records to ") + StatusLabel(status);
  std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
  SetErrorMessage({});
  try {
    bool failed = false;
    QSet<RecordId> written;
    for (std::size_t i = 0; i < guarded.size(); ++i) {
      QPointer<RecordRowViewModel> row = guarded[i];
      if (!row) continue;
      const bool last = i + 1 == guarded.size();
      const Record updated = row->ToRecord();
      Result<Record> saved = co_await WhileAlive(
          record_repo_->UpdateAsync(updated, row->BackingRecord(), last, message));
      if (!saved.IsOk()) {
        SetErrorMessage(saved.Error().Message);
        failed = true;
        break;
      }
      if (row) row->UpdateFromRecord(saved.Value());
      written.insert(saved.Value().Id);
      if (!last) {
        std::vector<RecordRowViewModel*> rest;
        for (std::size_t j = i + 1; j < guarded.size(); ++j) {
          if (guarded[j]) rest.push_back(guarded[j]);
        }
        // The records already written are bound to their rows: a look-alike still to be
        // written must not be bound to one of them.
        co_await WhileAlive(RematchAsync(std::move(rest), status, written));
      }
    }
    if (!failed) {
      std::vector<RecordRowViewModel*> all;
      for (const auto& row : guarded) {
        if (row) all.push_back(row);
      }
      co_await WhileAlive(ReloadAndRematchAsync(std::move(all), std::nullopt));
    }
  } catch (const OperationCancelledException&) {
    throw;
  } catch (const std::exception& error) {
    SetErrorMessage(ExceptionMessage(error));
  }
}

QCoro::Task<> RecordsViewModel::ReloadAndRematchAsync(std::vector<RecordRowViewModel*> rows,
                                                      std::optional<ClearedStatus> status) {
  QSet<RecordId> none_used;
  co_await WhileAlive(RematchAsync(std::move(rows), status, std::move(none_used)));
}

QCoro::Task<> RecordsViewModel::RematchAsync(std::vector<RecordRowViewModel*> rows,
                                             std::optional<ClearedStatus> status,
                                             QSet<RecordId> used) {
  std::vector<QPointer<RecordRowViewModel>> guarded(rows.begin(), rows.end());
  Result<RecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  if (!records.IsOk()) co_return;
  SetRecordList(records.Value());
  for (const QPointer<RecordRowViewModel>& row : guarded) {
    if (!row) continue;
    const std::optional<Record> record = FindRecordByContent(*lists_->Records, *row, used);
    if (!record) continue;
    used.insert(record->Id);
    row->UpdateFromRecord(*record);
    if (status) row->SetStatus(*status);
  }
}

std::optional<Record> RecordsViewModel::FindRecordByContent(const RecordList& records,
                                                            const RecordRowViewModel& row,
                                                            const QSet<RecordId>& used) {
  static const Decimal kTolerance = Decimal::Parse(u"0.001");
  for (const Record& record : records) {
    if (used.contains(record.Id) || record.Date != row.Date()) continue;
    // A transfer's row shows a payee made from its accounts.
    if (record.Payee != row.Payee() &&
        !RegisterQuery::GetTransferDisplayPayees(record).contains(row.Payee())) {
      continue;
    }
    if (record.Memo().value_or(QString()) != row.Memo()) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      if (posting.Account.DisplayName().compare(row.AccountName(), Qt::CaseInsensitive) != 0) {
        continue;
      }
      if ((posting.Amount->Amount - row.Amount()).Abs() < kTolerance) return record;
    }
  }
  return std::nullopt;
}

// ---- attachments ----

bool RecordsViewModel::CanShowAttachments() const { return selected_records_->rowCount() == 1; }

QCoro::Task<> RecordsViewModel::ShowAttachments() {
  if (selected_records_->rowCount() != 1) co_return;
  co_await WhileAlive(OpenAttachmentsAsync(selected_records_->At(0)));
}

QCoro::Task<> RecordsViewModel::OpenAttachmentsAsync(RecordRowViewModel* row) {
  if (!row || !row->BackingRecord() || !bus_) co_return;
  quintavel::ShowAttachmentsCommand command(*row->BackingRecord());
  co_await WhileAlive(bus_->SendAsync(command));
  co_await WhileAlive(command.Result.Task());
  co_await WhileAlive(LoadAsync());
}

QCoro::Task<> RecordsViewModel::AttachToRecordAsync(Record record, std::vector<QUrl> files,
                                                    StoreStep store) {
  const Record original = record;
  QStringList failures;
  for (const QUrl& file : files) {
    const QString name =
        file.isLocalFile() ? QFileInfo(file.toLocalFile()).fileName() : file.toString();
    Result<Attachment> stored = Error{ErrorCode::NotFound, QString()};
    try {
      stored = co_await WhileAlive(store(file));
    } catch (const OperationCancelledException&) {
      throw;
    } catch (const std::exception& error) {
      failures.append(name + QStringLiteral(": ") + ExceptionMessage(error));
      continue;
    }
    if (!stored.IsOk()) {
      failures.append(name + QStringLiteral(": ") + stored.Error().Message);
      continue;
    }
    const Attachment& attachment = stored.Value();
    const bool carried =
        std::any_of(record.Attachments()->begin(), record.Attachments()->end(),
                    [&](const Attachment& a) { return a.FileName == attachment.FileName; });
    if (carried) continue;
    std::vector<Attachment> attachments = *record.Attachments();
    attachments.push_back(attachment);
    record = record.WithAttachments(std::move(attachments));
  }
  {
    std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
    Result<Record> written = co_await WhileAlive(record_repo_->UpdateAsync(record, original, true));
    if (!written.IsOk()) failures.append(written.Error().Message);
  }
  co_await WhileAlive(LoadAsync());
  if (!failures.isEmpty()) {
    SetErrorMessage(QStringLiteral("Some files could not be attached: ") +
                    failures.join(QStringLiteral("; ")));
  }
}

QCoro::Task<> RecordsViewModel::AttachStorageFilesToRecordAsync(Record record,
                                                                std::vector<QUrl> files) {
  std::shared_ptr<IAttachmentService> attachments = attachments_;
  StoreStep store = [attachments](QUrl file) -> QCoro::Task<Result<Attachment>> {
    return StoreLocalFile(attachments, std::move(file));
  };
  co_await WhileAlive(AttachToRecordAsync(std::move(record), std::move(files), std::move(store)));
}

QCoro::Task<Result<Attachment>> RecordsViewModel::StoreLocalFile(
    std::shared_ptr<IAttachmentService> attachments, QUrl file) {
  if (!attachments) {
    co_return Error{ErrorCode::NotFound, QStringLiteral("Attachments are not available")};
  }
  if (!file.isLocalFile()) {
    co_return Error{ErrorCode::PermissionDenied,
                    QStringLiteral("Only files on this computer can be attached")};
  }
  co_return co_await attachments->StoreAsync(file.toLocalFile());
}

void RecordsViewModel::attachFiles(QObject* object, const QList<QUrl>& files) {
  auto* row = qobject_cast<RecordRowViewModel*>(object);
  if (!row || !row->BackingRecord()) return;
  StartAsync(AttachStorageFilesToRecordAsync(*row->BackingRecord(),
                                             std::vector<QUrl>(files.begin(), files.end())));
}

// ---- navigation and journal loads ----

QCoro::Task<> RecordsViewModel::RequestRecordsSection() {
  if (!bus_) co_return;
  const ShowSectionRequested request(MainViewModel::kRecords);
  co_await WhileAlive(bus_->PublishCore(request));
}

QCoro::Task<> RecordsViewModel::OnNavigateWithAccount(NavigateToRecordsWithAccountFilter command) {
  pending_account_ = command.AccountDisplayName;
  pending_category_.reset();
  pending_categories_.reset();
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateWithCategory(
    NavigateToRecordsWithCategoryFilter command) {
  pending_category_ = command.CategoryDisplayName;
  pending_account_.reset();
  pending_categories_.reset();
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateWithCategories(
    NavigateToRecordsWithCategoriesFilter command) {
  pending_categories_ =
      command.CategoryDisplayNames
          ? QStringList(command.CategoryDisplayNames->begin(), command.CategoryDisplayNames->end())
          : QStringList();
  pending_account_.reset();
  pending_category_.reset();
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnNavigateFiltered(NavigateToRecordsFiltered command) {
  if (command.StartDate && command.EndDate) {
    pending_start_ = command.StartDate;
    pending_end_ = command.EndDate;
  }
  if (command.CategoryDisplayNames) {
    pending_categories_ =
        QStringList(command.CategoryDisplayNames->begin(), command.CategoryDisplayNames->end());
    pending_account_.reset();
    pending_category_.reset();
  }
  if (command.FilterText) pending_search_ = command.FilterText;
  co_await WhileAlive(RequestRecordsSection());
}

QCoro::Task<> RecordsViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  if (IsSaving() || !event.Result.IsOk()) co_return;
  co_await WhileAlive(LoadAsync());
}

}  // namespace quintavel
