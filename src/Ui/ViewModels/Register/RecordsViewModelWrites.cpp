// The register's writes: saving a row, deleting, status batches and attachments, one at a time
// through the write slot (BeginWriteAsync). The loading, filtering and paging are in
// RecordsViewModel.cpp.
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>

#include "Application/Contracts/IBulkRenameService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/EventWrapper.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/Register/RegisterCategoryUse.h"
#include "Ui/ViewModels/Register/RegisterRowOrder.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"

namespace quintavel {

namespace {

// Releases the register's write slot when the write is done.
class WriteSlot {
 public:
  WriteSlot(QPointer<RecordsViewModel> owner, AsyncLock::Releaser held,
            std::function<void()> on_done)
      : owner_(std::move(owner)), held_(std::move(held)), on_done_(std::move(on_done)) {}
  ~WriteSlot() {
    // The lock is given back before the callback runs, so a load or refresh started from there
    // does not find this write still holding it.
    held_.Release();
    // The pointer is null once the view model is gone: the lock is still released, but nothing is
    // called back.
    if (owner_ && on_done_) on_done_();
  }

 private:
  QPointer<RecordsViewModel> owner_;
  AsyncLock::Releaser held_;
  std::function<void()> on_done_;
};

}  // namespace

// ---- saving ----

QCoro::Task<std::shared_ptr<void>> RecordsViewModel::BeginWriteAsync() {
  // Counted before the wait for the lock, so writes still in the queue keep the saving flag on.
  // With three asked for, the releases take the count through 2, 1 and 0, and only the last one
  // switches the flag off.
  ++writes_in_flight_;
  SetIsSaving(true);
  // The coroutine's own reference keeps the lock object alive while it waits, whatever becomes of
  // the member.
  std::shared_ptr<AsyncLock> lock = write_lock_;
  AsyncLock::Releaser held = co_await WhileAlive(lock->LockAsync(LifetimeToken()));
  QPointer<RecordsViewModel> self(this);
  // Callers just hold the returned pointer. When the last copy goes, usually at the end of the
  // caller's scope or on an early co_return, the WriteSlot destructor frees the lock and runs this
  // callback.
  co_return std::make_shared<WriteSlot>(self, std::move(held), [self] {
    if (!self) return;
    if (--self->writes_in_flight_ > 0) return;
    self->SetIsSaving(false);
    // A postponed load takes the place of a postponed refresh, so both flags are cleared and one
    // load runs. The flag is reset before the load starts, so the same request is not served
    // twice.
    if (std::exchange(self->load_after_writes_, false)) {
      self->refresh_after_writes_ = false;
      // What the writes ended with (why one was refused) stays said over the load.
      const QString message = self->ErrorMessage();
      self->StartAsync(self->LoadAsync());
      // A message the load has already set by now wins over the one from the writes.
      if (self->ErrorMessage().isEmpty()) self->SetErrorMessage(message);
      return;
    }
    if (std::exchange(self->refresh_after_writes_, false)) self->RefreshRecordList();
  });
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

// New means missing from the filter bar's list, compared without case. The item is appended before
// the wait, so a second call for the same name returns at once while the first declaration is
// still being written.
QCoro::Task<> RecordsViewModel::AddCategoryIfNewAsync(QString name, bool publish) {
  if (name.trimmed().isEmpty() || IsCategoryKnown(name)) co_return;
  AppendCategoryItem(name);
  (void)co_await WhileAlive(account_repo_->EnsureBudgetCategoryExistsAsync(name, publish));
}

// Use is judged by the accounts and records in lists_, so both callers run TakeJournalRecordsAsync
// first. A save passes its own record as excluded, so that record cannot keep a category it has
// just dropped.
QCoro::Task<> RecordsViewModel::CleanupUnusedCategoriesAsync(QStringList names, bool publish,
                                                             std::optional<RecordId> excluded) {
  for (const QString& name : names) {
    if (RegisterCategoryUse::IsInUse(name, *lists_->Accounts, *lists_->Records, excluded)) continue;
    (void)co_await WhileAlive(account_repo_->DeleteCategoryAsync(name, publish));
  }
}

// Each equity account is declared once per record, however many postings name it; virtual postings
// do not count. The record is taken by value because the loop goes on reading its postings after
// each wait.
QCoro::Task<> RecordsViewModel::EnsureEquityAccountsDeclaredAsync(Record record, bool publish) {
  std::vector<AccountPath> declared;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual() || posting.Account.InferType() != AccountType::Equity()) continue;
    if (std::find(declared.begin(), declared.end(), posting.Account) != declared.end()) continue;
    declared.push_back(posting.Account);
    (void)co_await WhileAlive(account_repo_->EnsureAccountDeclaredAsync(posting.Account, publish));
  }
}

// The shared list is const, so a change means a new list with one record swapped at the same
// position. With five records and a match at index 2, two are copied, the replacement is appended
// and 5 - 2 - 1 = 2 more follow. Without a match the list stays as it is.
void RecordsViewModel::UpdateAllRecord(const Record& replaced, const Record& replacement) {
  const RecordList& list = *lists_->Records;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].Id != replaced.Id) continue;
    RecordList::Builder copy(list.size());
    copy.AppendFrom(list, 0, i);
    copy.Append(replacement);
    copy.AppendFrom(list, i + 1, list.size() - i - 1);
    SetRecordList(std::make_shared<const RecordList>(std::move(copy).Build()));
    // The loop must not go on: the list it refers to may have been freed when the new one was set.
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
    // The first hold moves the row from the list object to the view model as its parent, so the
    // list cannot delete it along with its other rows. Later holds on the same row only raise the
    // count.
    if (owner_->held_rows_[row_]++ == 0 && row_->parent() == owner_->records_) {
      row_->setParent(owner_);
    }
  }
  RowHold(const RowHold&) = delete;
  RowHold& operator=(const RowHold&) = delete;
  ~RowHold() {
    if (!owner_ || !row_) return;
    // With two saves queued for one row the count is 2, and the first to finish leaves the row
    // held for the second.
    if (--owner_->held_rows_[row_] > 0) return;
    owner_->held_rows_.remove(row_);
    // Only a row that was taken over needs a new parent or deletion; one with a different parent
    // is left to that parent.
    if (row_->parent() != owner_) return;
    if (owner_->records_->IndexOf(row_) >= 0) {
      row_->setParent(owner_->records_);
    } else {
      // Deletion waits for the event loop, since code further up the stack may still be using the
      // row.
      row_->deleteLater();
    }
  }

 private:
  QPointer<RecordsViewModel> owner_;
  QPointer<RecordRowViewModel> row_;
};

QCoro::Task<> RecordsViewModel::SaveRecordAsync(RecordRowViewModel* row) {
  QPointer<RecordRowViewModel> guarded(row);
  // Taken before the first wait, as the rows can be remade during any of them. It is declared
  // ahead of the slot and so destroyed after it: the refresh or load that the slot's release
  // starts still finds the row alive.
  const RowHold hold(this, row);
  // Committed while the rows are being remade (a sort or filter pass ends the open edit): the
  // save goes on once the new rows are in place, never touching the list in its reset.
  if (remaking_rows_) co_await WhileAlive(Delay(std::chrono::milliseconds(0)));
  // Saves wait for the writes asked for before them (the journal's one write path takes them
  // in order); none is dropped.
  std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
  if (!guarded) co_return;
  // Cleared only once the slot is held, so the message of the write before stays visible until
  // this one begins.
  SetErrorMessage({});
  try {
    co_await WhileAlive(SaveRowAsync(guarded));
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
  }
}

QCoro::Task<> RecordsViewModel::SaveRowAsync(QPointer<RecordRowViewModel> row) {
  if (!row->IsDirty()) co_return;  // written by an earlier save in the queue
  const QStringList categories = RegisterCategoryUse::EditCategoryNames(*row);
  // Read together with the record below and before any wait, so a later difference means the user
  // edited the row while this snapshot was being saved.
  const quint64 generation = row->EditGeneration();
  const Record updated = row->ToRecord();

  // Reads through the row pointer, so each call must come after a check that the row still exists.
  const auto finish = [&](const Record& saved) {
    // With no newer edit the row takes over the saved record. Otherwise it is only rebased on it,
    // so that what was typed during the save is not overwritten and can be saved next.
    if (row->EditGeneration() == generation) {
      row->UpdateFromRecord(saved);
    } else {
      row->RebaseOnSaved(saved);
    }
  };

  if (row->IsNew()) {
    // Declarations first and the record last, as an edit does: the record's write announces the
    // change, so its commit takes the declarations along. Written after it, they would land
    // while that commit waits for the journal and stay out of the history.
    for (const QString& name : categories) co_await WhileAlive(AddCategoryIfNewAsync(name, false));
    co_await WhileAlive(EnsureEquityAccountsDeclaredAsync(updated, false));
    Result<Record> saved = co_await WhileAlive(record_repo_->AddAsync(updated, true));
    if (!saved.IsOk()) {
      SetErrorMessage(saved.Error().Message);
      co_return;
    }
    co_await WhileAlive(TakeJournalRecordsAsync());
    if (!row) co_return;
    finish(saved.Value());
    if (records_->IndexOf(row) < 0) {
      // The rows were remade while it saved: the new record gets its row from a fresh pass.
      RefreshRecordList();
      co_return;
    }
    // The move comes first, because the other sides of a transfer are inserted directly after the
    // position the row ends up in.
    MoveRecordAfterReorder(row);
    InsertTransferDualRows(saved.Value(), row);
    co_return;
  }

  // A row can be dirty and yet hold the same content, for instance when a value was changed and
  // changed back. It is then marked clean without any write, unless a newer edit has arrived.
  if (row->BackingRecord() && updated == *row->BackingRecord()) {
    // Nothing the journal holds would change.
    if (row->EditGeneration() == generation) row->MarkClean();
    co_return;
  }
  // Copied while the row is sure to exist; the clean-up further down needs the names even if the
  // row has gone by then.
  const QStringList original = row->OriginalCategoryNames();
  for (const QString& name : categories) co_await WhileAlive(AddCategoryIfNewAsync(name, false));
  if (!row) co_return;
  // Changing the category from Food to Groceries gives original [Food] and categories [Groceries],
  // so Food is removed. A change of case alone removes nothing.
  QStringList removed;
  for (const QString& name : original) {
    if (!categories.contains(name, Qt::CaseInsensitive)) removed.append(name);
  }
  co_await WhileAlive(EnsureEquityAccountsDeclaredAsync(updated, false));
  if (!row) co_return;
  // The id and the old record are copied so that they outlast the row and its update. The other
  // rows of this record are found by the old id, which is the one they still carry.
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
  // Puts back names that dropped out of the filter bar's list during the waits; the check keeps
  // one that is still there from being listed twice.
  for (const QString& name : categories) {
    if (!IsCategoryKnown(name)) AppendCategoryItem(name);
  }
  // From here on only rows are updated. The write and the clean-up are complete even when the row
  // has gone.
  if (!row) co_return;
  finish(saved.Value());
  // The other rows of the same record (a transfer shown from both sides, or the row a sort or
  // filter pass made while this one was saving) show what was saved.
  std::vector<RecordRowViewModel*> others;
  for (RecordRowViewModel* other : records_->Typed()) {
    // A row with unsaved edits of its own is passed over, so that they are not overwritten.
    if (other == row || !other->BackingRecord() || !replaced ||
        other->BackingRecord()->Id != replaced->Id || other->IsDirty()) {
      continue;
    }
    other->UpdateFromRecord(saved.Value());
    others.push_back(other);
  }
  // When the edited row is off the list, the rows that replaced it are put in order instead. The
  // two calls after this then do nothing, as both return for a row that is not listed.
  if (records_->IndexOf(row) < 0) {
    for (RecordRowViewModel* other : others) MoveRecordAfterReorder(other);
  }
  MoveRecordAfterReorder(row);
  // An edit that made the record a transfer (a payee "Transfer From: ...") shows its other side.
  InsertTransferDualRows(saved.Value(), row);
}

void RecordsViewModel::MoveRecordAfterReorder(RecordRowViewModel* row) {
  const int index = records_->IndexOf(row);
  if (index < 0) return;
  const int target = SortedIndexOf(row, index);
  if (target != index) records_->Move(index, target);
  // Runs even when the row stays in place, because a changed amount or account alters the balances
  // and what the filter shows.
  RebuildFilteredSortedAndBalances();
}

void RecordsViewModel::moveRecordAfterReorder(QObject* row) {
  MoveRecordAfterReorder(qobject_cast<RecordRowViewModel*>(row));
}

bool RecordsViewModel::RowSortsBefore(const RecordRowViewModel& a,
                                      const RecordRowViewModel& b) const {
  // The rows' order follows the chosen column, so a saved row lands where a fresh sort would
  // put it and a row whose sort value did not change stays where it is.
  return RegisterRowOrder(sort_column_, sort_ascending_).SortsBefore(a, b);
}

int RecordsViewModel::SortedIndexOf(const RecordRowViewModel* row, int current) const {
  if (records_->IsEmpty()) return 0;
  return RegisterRowOrder(sort_column_, sort_ascending_)
      .SortedIndexOf(records_->Typed(), *row, current);
}

// With several accounts shown, a transfer has one row for each of its selected accounts. If
// Checking and Savings are both selected and the row is Checking's, a Savings row is added below
// it; if only one is selected, nothing is added.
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
  // A side that already has its row (a transfer before the edit too) is not shown twice.
  QSet<QString> shown;
  for (const RecordRowViewModel* other : records_->Typed()) {
    if (other != row && other->BackingRecord() && other->BackingRecord()->Id == record.Id) {
      // Folded here and in the lookup below, to agree with the case-insensitive comparison against
      // the row's own account.
      shown.insert(other->AccountName().toCaseFolded());
    }
  }
  names.sort();
  for (const QString& name : names) {
    if (name.compare(row->AccountName(), Qt::CaseInsensitive) == 0) continue;
    if (shown.contains(name.toCaseFolded())) continue;
    RecordRowViewModel* other = MakeRow(record, name);
    // Both sides share one place in the original order, so a sort that falls back on it does not
    // tell them apart.
    other->SetOriginalOrder(row->OriginalOrder());
    // The index moves on first, so each new row lands after the one before it, in the sorted order
    // of the names.
    records_->Insert(++index, other);
  }
}

RecordRowViewModel* RecordsViewModel::AddRecord() {
  auto* row = new RecordRowViewModel(context_, std::nullopt, std::nullopt);
  // The map is keyed by row address, and a new object can get the address of a deleted one; an
  // entry left over from that row must not apply to this one.
  made_for_.remove(row);
  if (const std::optional<QString> single = SingleSelectedAccountName()) {
    row->SetAccountName(*single);
    // The account filled in here is not the user's edit. Clean, an untouched new row is passed
    // over by SaveRowAsync and never reaches the journal.
    row->MarkClean();
  }
  records_->Insert(0, row);
  SetSelectedRecord(row);
  return row;
}

void RecordsViewModel::ShowRename() {
  auto* dialog = new BulkRenameViewModel(bulk_rename_, this);
  // Closing the dialog reloads the register whether or not anything was renamed, as the signal
  // does not tell.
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
  // Goes through all listed rows and not the selection, so a row that was marked and then
  // deselected loses its mark too.
  for (RecordRowViewModel* row : records_->Typed()) {
    if (row->IsPendingDelete()) row->SetIsPendingDelete(false);
  }
  SetShowDeleteBanner(false);
}

// The first press only marks rows and shows the banner; a press while the banner is shown deletes.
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
  // The index is where the first deleted row stood, so the selection falls on the row that moved
  // up into its place. After deleting the last of ten rows, index 9 is cut to 8, the new last row.
  SetSelectedRecord(records_->At(std::min(index, records_->rowCount() - 1)));
}

QCoro::Task<> RecordsViewModel::DeleteRecord() {
  const std::vector<RecordRowViewModel*> rows = selected_records_->Typed();
  if (rows.empty()) co_return;
  std::vector<RecordId> ids;
  QStringList categories;
  for (const RecordRowViewModel* row : rows) {
    // Both sides of a transfer carry the same id, which must go to the repository once.
    if (!row->IsNew() && std::find(ids.begin(), ids.end(), row->Id()) == ids.end()) {
      ids.push_back(row->Id());
    }
    if (!row->IsTransfer() && !row->CategoryName().trimmed().isEmpty() &&
        !categories.contains(row->CategoryName())) {
      categories.append(row->CategoryName());
    }
  }
  // Looked up before any row is removed, since the position cannot be found afterwards.
  const int index = records_->IndexOf(rows.front());
  for (RecordRowViewModel* row : rows) {
    if (row->IsNew()) records_->Remove(row);
  }
  // Only unsaved rows were selected. They are off the list already and the journal never held
  // them, so no write slot is needed.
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
      // Matched by id and not by the selected rows, so the other side of a transfer goes too, and
      // rows remade during the wait are still found.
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

// All rows get the status that follows the first row's, so a selection of Pending and Uncleared
// becomes Cleared throughout. Unsaved rows change on screen only, having no record to update yet.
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
  // A click on a row inside a multiple selection changes the whole selection; a click on a row
  // outside it changes that row alone.
  if (selected.size() > 1 && std::find(selected.begin(), selected.end(), row) != selected.end()) {
    StartAsync(CycleStatusAsync(selected));
    return;
  }
  StartAsync(CycleStatusAsync(row));
}

// One slot covers the whole batch, so no other register write comes between its records. Each
// write is followed by a fresh read that binds the remaining rows to the journal's current
// records, because UpdateAsync is given the backing record as the one to replace.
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
      // Passed as the publish flag: with three rows the calls get false, false and true, so the
      // batch is announced once, under the one message.
      const bool last = i + 1 == guarded.size();
      const Record updated = row->ToRecord();
      Result<Record> saved = co_await WhileAlive(
          record_repo_->UpdateAsync(updated, row->BackingRecord(), last, message));
      if (!saved.IsOk()) {
        SetErrorMessage(saved.Error().Message);
        // The batch stops at the first refusal. Records written before it stay written, and the
        // final rematch is skipped.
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
      // No status is passed this time: the journal now holds the new one, so the rows take it from
      // their records.
      co_await WhileAlive(ReloadAndRematchAsync(std::move(all), std::nullopt));
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage());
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
  Result<IRecordRepo::SharedRecords> records =
      co_await WhileAlive(record_repo_->GetAllAsync(LifetimeToken()));
  // If the read fails, the rows keep the records they were bound to.
  if (!records.IsOk()) co_return;
  SetRecordList(records.Value());
  for (const QPointer<RecordRowViewModel>& row : guarded) {
    if (!row) continue;
    const std::optional<Record> record = FindRecordByContent(*lists_->Records, *row, used);
    if (!record) continue;
    // Each match is taken out of the pool, so two rows with the same date, payee, memo and amount
    // are bound to two different records.
    used.insert(record->Id);
    row->UpdateFromRecord(*record);
    // The record may still hold the old status, which the update has just put into the row; a row
    // waiting for its write needs the new one set again.
    if (status) row->SetStatus(*status);
  }
}

// Returns the first unused record that agrees on date, payee, memo, account and amount. Status is
// deliberately no part of the match: a row already showing its new status must still find the
// record that holds the old one.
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
    // A record without a memo matches a row whose memo is empty.
    if (record.Memo().value_or(QString()) != row.Memo()) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      if (posting.Account.DisplayName().compare(row.AccountName(), Qt::CaseInsensitive) != 0) {
        continue;
      }
      // The difference must be below 0.001: 12.5004 matches 12.5, while 12.501 does not.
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
  // A new row has no record yet, so there is nothing to attach files to.
  if (!row || !row->BackingRecord() || !bus_) co_return;
  quintavel::ShowAttachmentsCommand command(*row->BackingRecord());
  co_await WhileAlive(bus_->SendAsync(command));
  // The command stays alive in this coroutine until its result arrives; only then is the register
  // reloaded, to show what was changed meanwhile.
  co_await WhileAlive(command.Result.Task());
  co_await WhileAlive(LoadAsync());
}

// The files are stored one after another before the write slot is taken, so a slow copy does not
// hold up other writes. The record is then updated once with all the new attachments.
QCoro::Task<> RecordsViewModel::AttachToRecordAsync(Record record, std::vector<QUrl> files,
                                                    StoreStep store) {
  // The untouched copy tells the repository which record to replace, while the other one collects
  // the attachments.
  const Record original = record;
  QStringList failures;
  for (const QUrl& file : files) {
    const QString name =
        file.isLocalFile() ? QFileInfo(file.toLocalFile()).fileName() : file.toString();
    Result<Attachment> stored = Error{ErrorCode::NotFound, QString()};
    try {
      stored = co_await WhileAlive(store(file));
    } catch (const std::exception&) {
      failures.append(CaughtFailureMessage(name + QStringLiteral(": ")));
      // One file that fails does not stop the rest; its message is kept for the end.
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
    // Compared by stored file name, so a file the record already carries, or one given twice that
    // is stored under the same name, is listed once.
    if (carried) continue;
    std::vector<Attachment> attachments = *record.Attachments();
    attachments.push_back(attachment);
    record = record.WithAttachments(std::move(attachments));
  }
  {
    // The enclosing block ends before the reload, so the slot is free by the time LoadAsync
    // starts.
    std::shared_ptr<void> slot = co_await WhileAlive(BeginWriteAsync());
    Result<Record> written = co_await WhileAlive(record_repo_->UpdateAsync(record, original, true));
    if (!written.IsOk()) failures.append(written.Error().Message);
  }
  co_await WhileAlive(LoadAsync());
  if (!failures.isEmpty()) {
    // Set after the load, so that the load cannot clear or replace it.
    SetErrorMessage(QStringLiteral("Some files could not be attached: ") +
                    failures.join(QStringLiteral("; ")));
  }
}

QCoro::Task<> RecordsViewModel::AttachStorageFilesToRecordAsync(Record record,
                                                                std::vector<QUrl> files) {
  std::shared_ptr<IAttachmentService> attachments = attachments_;
  // The lambda is no coroutine itself: it hands the service to StoreLocalFile as a parameter,
  // which that coroutine keeps in its own frame. The task therefore does not depend on the
  // lambda's captures staying alive.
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
  // The record and the file list are copied into the task, which goes on after this call returns
  // and must not rely on the row or the caller's list.
  StartAsync(AttachStorageFilesToRecordAsync(*row->BackingRecord(),
                                             std::vector<QUrl>(files.begin(), files.end())));
}

}  // namespace quintavel
