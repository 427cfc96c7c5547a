#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IAttachmentService.h"
#include "Application/Services/RegisterQuery.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/Attachment.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Register/BulkRenameViewModel.h"
#include "Ui/ViewModels/Register/RecordContext.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"
#include "Ui/ViewModels/Register/RegisterNavigationFilters.h"
#include "Ui/ViewModels/Register/RegisterQueryPasses.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IRecordRepo;
class AsyncLock;
class IBulkRenameService;
struct NavigateToRecordsWithAccountFilter;
struct NavigateToRecordsWithCategoryFilter;
struct NavigateToRecordsWithCategoriesFilter;
struct NavigateToRecordsFiltered;
struct JournalLoadedEvent;

// The register: the journal's records as editable rows, filtered by the filter bar and a fuzzy
// search, newest first, with running balances when one account is selected, materialised 200
// records at a time. Filtering, searching, sorting and the balances run on a worker thread over
// the loaded record list (a newer query supersedes an older one; the searchable texts of a list
// are computed once); the UI thread only swaps the results in and makes the rows.
//
// Writes (saves, deletes, status batches) go one after another through the journal's write
// path: a save asked for while another write runs waits for it, and a row is clean only once
// its values are written. A failed save leaves the row dirty with the message in ErrorMessage.
class RecordsViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* records READ RecordsModel NOTIFY recordsChanged FINAL)
  Q_PROPERTY(quintavel::RecordRowViewModel* selectedRecord READ SelectedRecord WRITE
                 SetSelectedRecord NOTIFY selectedRecordChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* selectedRecords READ SelectedRecordsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::RecordRowViewModel* editingRecord READ EditingRecord WRITE SetEditingRecord
                 NOTIFY editingRecordChanged FINAL)
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  // The column the rows are sorted by ("Date", "Amount", ...; empty for the register's own
  // order, newest first) and its direction, for the views' header arrows.
  Q_PROPERTY(QString sortColumn READ SortColumn NOTIFY sortColumnChanged FINAL)
  Q_PROPERTY(bool sortAscending READ SortAscending NOTIFY sortAscendingChanged FINAL)
  Q_PROPERTY(QString filterText READ FilterText WRITE SetFilterText NOTIFY filterTextChanged FINAL)
  Q_PROPERTY(QString filterBannerText READ FilterBannerText NOTIFY filterBannerTextChanged FINAL)
  Q_PROPERTY(QString filterBannerTooltip READ FilterBannerTooltipText NOTIFY
                 filterBannerTooltipChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(bool isSaving READ IsSaving NOTIFY isSavingChanged FINAL)
  // A filter, search or sort is being worked out.
  Q_PROPERTY(bool isQuerying READ IsQuerying NOTIFY isQueryingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool showDeleteBanner READ ShowDeleteBanner NOTIFY showDeleteBannerChanged FINAL)
  Q_PROPERTY(QString deleteBannerText READ DeleteBannerText NOTIFY deleteBannerTextChanged FINAL)
  Q_PROPERTY(bool hasPendingDelete READ HasPendingDelete NOTIFY hasPendingDeleteChanged FINAL)
  Q_PROPERTY(bool isRenameVisible READ IsRenameVisible NOTIFY isRenameVisibleChanged FINAL)
  Q_PROPERTY(
      quintavel::BulkRenameViewModel* bulkRename READ BulkRename NOTIFY bulkRenameChanged FINAL)
  Q_PROPERTY(bool canShowBothSides READ CanShowBothSides NOTIFY canShowBothSidesChanged FINAL)
  Q_PROPERTY(bool hasSelectedRecords READ HasSelectedRecords NOTIFY hasSelectedRecordsChanged FINAL)
  Q_PROPERTY(bool canLoadMore READ CanLoadMore NOTIFY canLoadMoreChanged FINAL)
  Q_PROPERTY(bool isSingleAccountSelected READ IsSingleAccountSelected NOTIFY
                 isSingleAccountSelectedChanged FINAL)
  // How many records pass the filters (rows are made for them as the view scrolls).
  Q_PROPERTY(int filteredCount READ FilteredCount NOTIFY filteredCountChanged FINAL)
  Q_PROPERTY(double scrollPercent READ ScrollPercent WRITE SetScrollPercent NOTIFY
                 scrollPercentChanged FINAL)
  Q_PROPERTY(quintavel::Command* toolbarDeleteCommand READ ToolbarDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* cancelPendingDeleteCommand READ CancelPendingDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* showAttachmentsCommand READ ShowAttachmentsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addRecordCommand READ AddRecordCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* showRenameCommand READ ShowRenameCommand CONSTANT FINAL)
  // Takes the row as its parameter.
  Q_PROPERTY(
      quintavel::Command* filterToTransferCommand READ FilterToTransferCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteRecordCommand READ DeleteRecordCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* clearFilterCommand READ ClearFilterCommand CONSTANT FINAL)

 public:
  // Stores one dropped file as an attachment.
  using StoreStep = std::function<QCoro::Task<Result<Attachment>>(QUrl file)>;

  RecordsViewModel(std::shared_ptr<IRecordRepo> records, std::shared_ptr<IAccountRepo> accounts,
                   std::shared_ptr<IBulkRenameService> bulk_rename,
                   std::shared_ptr<IAttachmentService> attachments, std::shared_ptr<IBus> bus,
                   QObject* parent = nullptr);
  ~RecordsViewModel() override;

  // ---- loading, filtering, paging ----
  QCoro::Task<> LoadAsync();
  // What showing the register does: a full load when the journal changed since the last one,
  // else the navigation filters asked for meanwhile.
  QCoro::Task<> ShowAsync();
  bool ApplyPendingFilters();
  // Starts a new filtering pass; the rows are replaced when it ends (a later pass supersedes
  // it). Nothing while a write runs.
  void RefreshRecordList();
  // The same, finishing when the rows are in place (or the pass was superseded).
  QCoro::Task<> RefreshRecordListAsync();
  // Renews the filtered list and the running balances without remaking the rows.
  void RebuildFilteredSortedAndBalances();
  QCoro::Task<> RebuildFilteredSortedAndBalancesAsync();
  // Finishes when no filtering pass is running.
  QCoro::Task<> WaitForQueriesAsync();
  std::vector<RecordRowViewModel*> MaterializeBatch();
  // Rows of the list as it stands that a new pass can show again unchanged, by record and the
  // account each was made for.
  using RowPool = QHash<QString, RecordRowViewModel*>;
  void LoadMoreRecords();
  void LoadAllRecords();
  void UpdateFilterBanner();
  static void AppendFacet(QStringList& parts, QStringList& tooltip_lines, const QString& label,
                          const QStringList& names, int most);
  void OnFilterTextChanged(const QString& text);
  QCoro::Task<> DebouncedSearchAsync(CancellationToken cancel);
  QCoro::Task<> FilterToTransfer(RecordRowViewModel* row);
  void ClearFilter();
  void ClearSelection();
  void NotifySelectionChanged();
  // Sorts every filtered record by a column ("Date", "Payee", "Memo", "Account", "Category",
  // "Amount", "Status") on a worker thread, then shows the first rows in that order. An empty
  // column goes back to the register's own order (newest first).
  QCoro::Task<> SortByColumnAsync(QString column, bool ascending);

  // ---- saving, deleting, status, attachments ----
  class RowHold;
  QCoro::Task<> SaveRecordAsync(RecordRowViewModel* row);
  QCoro::Task<> AddCategoryIfNewAsync(QString name, bool publish);
  QCoro::Task<> CleanupUnusedCategoriesAsync(QStringList names, bool publish,
                                             std::optional<RecordId> excluded);
  QCoro::Task<> EnsureEquityAccountsDeclaredAsync(Record record, bool publish);
  void UpdateAllRecord(const Record& replaced, const Record& replacement);
  void MoveRecordAfterReorder(RecordRowViewModel* row);
  int SortedIndexOf(const RecordRowViewModel* row, int current) const;
  bool RowSortsBefore(const RecordRowViewModel& a, const RecordRowViewModel& b) const;
  void InsertTransferDualRows(const Record& record, RecordRowViewModel* row);
  RecordRowViewModel* AddRecord();
  void ShowRename();

  void MarkSelectedForDeletion();
  void CancelPendingDelete();
  QCoro::Task<> ToolbarDelete();
  QCoro::Task<> DeleteRecord();
  void SelectNextRecord(int index);

  static ClearedStatus NextStatus(ClearedStatus status);
  static QString StatusLabel(ClearedStatus status);
  QCoro::Task<> CycleStatusAsync(RecordRowViewModel* row);
  QCoro::Task<> CycleStatusAsync(std::vector<RecordRowViewModel*> rows);
  QCoro::Task<> BatchUpdateStatusAsync(std::vector<RecordRowViewModel*> rows, ClearedStatus status);
  QCoro::Task<> ReloadAndRematchAsync(std::vector<RecordRowViewModel*> rows,
                                      std::optional<ClearedStatus> status);
  static std::optional<Record> FindRecordByContent(const RecordList& records,
                                                   const RecordRowViewModel& row,
                                                   const QSet<RecordId>& used);

  bool CanShowAttachments() const;
  QCoro::Task<> ShowAttachments();
  QCoro::Task<> OpenAttachmentsAsync(RecordRowViewModel* row);
  // Stores each file with `store`, adds the stored attachments the record does not carry yet,
  // writes the record and reloads. Failed files are reported in ErrorMessage.
  QCoro::Task<> AttachToRecordAsync(Record record, std::vector<QUrl> files, StoreStep store);
  QCoro::Task<> AttachStorageFilesToRecordAsync(Record record, std::vector<QUrl> files);

  // ---- for the views ----
  // Replaces the selection by these rows (RecordRowViewModel objects) and announces it.
  Q_INVOKABLE void setSelection(const QVariantList& rows);
  // Adds a row to the selection or takes it out, and announces it.
  Q_INVOKABLE void toggleSelection(QObject* row);
  // The status cell: cycles the selected rows when the row is one of several selected, else the
  // row alone.
  Q_INVOKABLE void cycleStatus(QObject* row);
  Q_INVOKABLE void moveRecordAfterReorder(QObject* row);
  Q_INVOKABLE void sortByColumn(const QString& column, bool ascending);
  // While `rowsAboutToBeRemade` is announced: the row the view wants to see at the same place
  // once the new rows are in (the row under the pointer), when the pass keeps the place.
  Q_INVOKABLE void keepRowInPlace(QObject* row);
  // Files dropped on a saved row (local file URLs).
  Q_INVOKABLE void attachFiles(QObject* row, const QList<QUrl>& files);

  // ---- properties ----
  ObjectList<RecordRowViewModel>& Records() { return *records_; }
  ObjectListModel* RecordsModel() const { return records_; }
  RecordRowViewModel* SelectedRecord() const { return selected_record_; }
  void SetSelectedRecord(RecordRowViewModel* row);
  ObjectList<RecordRowViewModel>& SelectedRecords() { return *selected_records_; }
  ObjectListModel* SelectedRecordsModel() const { return selected_records_; }
  RecordRowViewModel* EditingRecord() const { return editing_record_; }
  void SetEditingRecord(RecordRowViewModel* row);
  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  QString FilterText() const { return filter_text_; }
  void SetFilterText(const QString& text);
  QString FilterBannerText() const { return filter_banner_text_; }
  std::optional<QString> FilterBannerTooltip() const { return filter_banner_tooltip_; }
  QString FilterBannerTooltipText() const { return filter_banner_tooltip_.value_or(QString()); }
  bool IsLoading() const { return is_loading_; }
  bool IsSaving() const { return is_saving_; }
  bool IsQuerying() const { return is_querying_; }
  QString ErrorMessage() const { return error_message_; }
  QString SortColumn() const { return sort_column_; }
  bool SortAscending() const { return sort_ascending_; }
  void SetErrorMessage(const QString& message);
  bool ShowDeleteBanner() const { return show_delete_banner_; }
  QString DeleteBannerText() const { return delete_banner_text_; }
  bool HasPendingDelete() const { return show_delete_banner_; }
  bool IsRenameVisible() const { return is_rename_visible_; }
  BulkRenameViewModel* BulkRename() const { return bulk_rename_vm_; }
  bool CanShowBothSides() const { return selected_record_ && selected_record_->IsTransfer(); }
  bool HasSelectedRecords() const { return !selected_records_->IsEmpty(); }
  bool CanLoadMore() const { return materialized_count_ < filtered_.size(); }
  bool IsSingleAccountSelected() const { return is_single_account_selected_; }
  std::optional<QString> SingleSelectedAccountName() const;
  int FilteredCount() const { return static_cast<int>(filtered_.size()); }
  double ScrollPercent() const { return scroll_percent_; }
  void SetScrollPercent(double percent);
  const std::shared_ptr<const RecordContext>& Context() const { return context_; }
  // The loaded records.
  const RecordList& LoadedRecords() const { return *lists_->Records; }
  // The filtered records, newest first.
  std::vector<Record> FilteredSortedRecords() const;
  const QHash<RecordId, Decimal>& RunningBalances() const { return running_balances_; }

  Command* ToolbarDeleteCommand();
  Command* CancelPendingDeleteCommand();
  Command* ShowAttachmentsCommand();
  Command* DismissErrorCommand();
  Command* AddRecordCommand();
  Command* ShowRenameCommand();
  Command* FilterToTransferCommand();
  Command* DeleteRecordCommand();
  Command* ClearFilterCommand();

  // ---- navigation and journal loads ----
  QCoro::Task<> OnNavigateWithAccount(NavigateToRecordsWithAccountFilter command);
  QCoro::Task<> OnNavigateWithCategory(NavigateToRecordsWithCategoryFilter command);
  QCoro::Task<> OnNavigateWithCategories(NavigateToRecordsWithCategoriesFilter command);
  QCoro::Task<> OnNavigateFiltered(NavigateToRecordsFiltered command);
  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);

 signals:
  void recordsChanged();
  void selectedRecordChanged();
  void editingRecordChanged();
  void filterTextChanged();
  void filterBannerTextChanged();
  void filterBannerTooltipChanged();
  void isLoadingChanged();
  void isSavingChanged();
  void isQueryingChanged();
  void errorMessageChanged();
  void showDeleteBannerChanged();
  void deleteBannerTextChanged();
  void hasPendingDeleteChanged();
  void isRenameVisibleChanged();
  void bulkRenameChanged();
  void canShowBothSidesChanged();
  void hasSelectedRecordsChanged();
  void canLoadMoreChanged();
  void isSingleAccountSelectedChanged();
  void filteredCountChanged();
  void scrollPercentChanged();
  void sortColumnChanged();
  void sortAscendingChanged();
  // Before a filtering pass swaps its rows in. `keepsPlace` when it shows the same view of a
  // changed journal (an undo, a redo, a reload), where the rows should not move under the user.
  void rowsAboutToBeRemade(bool keepsPlace);
  // After the swap: the row that shows the record named by keepRowInPlace, or -1.
  void rowsRemade(int keptRow);

 private:
  // What a filtering pass does with its result.
  enum class QueryUse { Rematerialize, BalancesOnly };

  RegisterFilter CurrentFilter();
  QCoro::Task<> RunQueryAsync(QueryUse use);
  void ApplyQueryResult(RegisterQueryResult result, QueryUse use, bool keep_place);
  // How many records must have rows for the record of `id` to have one (0 when it is not in the
  // filtered list).
  std::size_t RecordsThrough(const RecordId& id) const;
  // The listed row of the record shown for that account (any account when empty), or null.
  RecordRowViewModel* ListedRow(const RecordId& id, const QString& account) const;
  void ApplyBalancesToRows();
  void SetRecordList(std::shared_ptr<const RecordList> records);
  // Takes the journal's record list as it is now (after a write).
  QCoro::Task<> TakeJournalRecordsAsync();
  void BuildContext();
  void SetIsLoading(bool loading);
  void SetIsSaving(bool saving);
  void SetIsQuerying(bool querying);
  void SetShowDeleteBanner(bool show);
  void SetDeleteBannerText(const QString& text);
  void SetFilterBanner(const QString& text, std::optional<QString> tooltip);
  void SetIsRenameVisible(bool visible);
  void SetBulkRename(BulkRenameViewModel* dialog);
  void ClearTransferFocus();
  void AppendCategoryItem(const QString& name);
  bool IsCategoryKnown(const QString& name) const;
  // Waits for the writes asked for before this one; the returned guard lets the next one in.
  QCoro::Task<std::shared_ptr<void>> BeginWriteAsync();
  QCoro::Task<> SaveRowAsync(QPointer<RecordRowViewModel> row);
  QCoro::Task<> DeleteCoreAsync(std::vector<RecordRowViewModel*> rows);
  QCoro::Task<> RequestRecordsSection();
  // ReloadAndRematchAsync with the records in `used` already bound to other rows.
  QCoro::Task<> RematchAsync(std::vector<RecordRowViewModel*> rows,
                             std::optional<ClearedStatus> status, QSet<RecordId> used);
  static QCoro::Task<Result<Attachment>> StoreLocalFile(
      std::shared_ptr<IAttachmentService> attachments, QUrl file);
  RecordRowViewModel* MakeRow(const Record& record, const std::optional<QString>& account);
  // The pool's row for the record and account when it still shows that record, else a new one.
  RecordRowViewModel* TakeOrMakeRow(const Record& record, const std::optional<QString>& account,
                                    RowPool* pool);
  RowPool ReusableRows() const;
  std::vector<RecordRowViewModel*> MaterializeBatch(RowPool* pool);
  bool IsRowAlive(const RecordRowViewModel* row) const;

  std::shared_ptr<IRecordRepo> record_repo_;
  std::shared_ptr<IAccountRepo> account_repo_;
  std::shared_ptr<IBulkRenameService> bulk_rename_;
  std::shared_ptr<IAttachmentService> attachments_;
  std::shared_ptr<IBus> bus_;
  std::vector<Subscriber> subscriptions_;

  std::shared_ptr<RegisterLists> lists_;
  // The list whose currency catalog a query pass is making or has made (RunQueryAsync); weak,
  // so that it never keeps a replaced list alive.
  std::weak_ptr<const RecordList> catalog_requested_for_;
  std::shared_ptr<const RecordContext> context_;

  ObjectList<RecordRowViewModel>* records_;
  ObjectList<RecordRowViewModel>* selected_records_;
  QPointer<RecordRowViewModel> selected_record_;
  QPointer<RecordRowViewModel> editing_record_;
  // Rows whose saves are running, with how many; see RowHold.
  QHash<const RecordRowViewModel*, int> held_rows_;
  // True while a filter or sort pass swaps the rows in.
  bool remaking_rows_ = false;
  // A record shown in a row, by its id and the account of the row.
  struct ShownRecord {
    RecordId Id;
    QString Account;
  };
  // The next pass keeps the place and the selection (a reload of the journal).
  bool keep_place_next_pass_ = false;
  std::vector<ShownRecord> selected_to_keep_;
  std::optional<ShownRecord> current_to_keep_;
  std::optional<ShownRecord> row_to_keep_;
  bool keeping_place_ = false;
  // The account each listed row was made for (MakeRow), to tell whether a pass may keep it.
  QHash<const RecordRowViewModel*, std::optional<QString>> made_for_;
  ReportFilterBarViewModel* filter_bar_ = nullptr;

  // The filtered records, newest first (positions in filtered_source_), and how many have rows.
  std::shared_ptr<const RecordList> filtered_source_;
  std::vector<std::uint32_t> filtered_;
  std::size_t materialized_count_ = 0;
  QHash<RecordId, Decimal> running_balances_;
  QStringList selected_accounts_;
  bool is_single_account_selected_ = false;
  bool is_multi_account_ = false;
  double scroll_percent_ = 0;
  RegisterQueryPasses query_passes_;
  bool rematerialize_pending_ = false;
  // The column order the user chose, kept across refreshes; empty for the register's own.
  QString sort_column_;
  bool sort_ascending_ = false;

  QString filter_text_;
  std::shared_ptr<CancellationTokenSource> search_cancel_;
  std::optional<RecordId> transfer_focus_id_;
  QSet<QString> transfer_focus_accounts_;
  RegisterNavigationFilters navigation_filters_;

  QString filter_banner_text_;
  std::optional<QString> filter_banner_tooltip_;
  bool is_loading_ = false;
  bool is_saving_ = false;
  bool is_querying_ = false;
  QString error_message_;
  bool show_delete_banner_ = false;
  QString delete_banner_text_;
  bool is_rename_visible_ = false;
  BulkRenameViewModel* bulk_rename_vm_ = nullptr;

  // The register's writes, one at a time in the order asked for.
  std::shared_ptr<AsyncLock> write_lock_;
  int writes_in_flight_ = 0;
  // A refresh asked for while writes ran, done when they end.
  bool refresh_after_writes_ = false;
  // The journal was read again while writes ran: the register loads it when they end.
  bool load_after_writes_ = false;
  bool loaded_once_ = false;

  AsyncCommand* toolbar_delete_command_ = nullptr;
  Command* cancel_pending_delete_command_ = nullptr;
  AsyncCommand* show_attachments_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
  Command* add_record_command_ = nullptr;
  Command* show_rename_command_ = nullptr;
  AsyncCommand* filter_to_transfer_command_ = nullptr;
  AsyncCommand* delete_record_command_ = nullptr;
  Command* clear_filter_command_ = nullptr;
};

}  // namespace quintavel
