/*
 * Drives selection and editing in the phone register's list with coroutines, which tap, save and
 * cancel start without waiting for the result. The paths meet in SetSelectionAsync, which changes
 * the selected card and then brings the register's selected records and edited record in line.
 * Saving commits the edited record, and cancelling reverts it, before the selection is cleared.
 * Objects may vanish during a wait, so guarded pointers are tested again after it.
 */
#include "Ui/Views/Register/MobileRecordsBehavior.h"

#include "Ui/ViewModels/Register/RecordRowViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

MobileRecordsBehavior::MobileRecordsBehavior(QObject* parent) : QObject(parent) {}

void MobileRecordsBehavior::SetViewModel(RecordsViewModel* view_model) {
  if (view_model_ == view_model) return;
  view_model_ = view_model;
  emit viewModelChanged();
}

QObject* MobileRecordsBehavior::SelectedItem() const { return selected_; }

void MobileRecordsBehavior::tap(QObject* row) {
  ViewModelBase::StartAsync(SelectAsync(qobject_cast<RecordRowViewModel*>(row)));
}

void MobileRecordsBehavior::save() { ViewModelBase::StartAsync(SaveAsync()); }

void MobileRecordsBehavior::cancel() { Cancel(); }

void MobileRecordsBehavior::scrolled(double offset, double scrollable) {
  // A list that fits on the screen never reports a position.
  if (view_model_ == nullptr || scrollable <= 0) return;
  // The position is a percentage: an offset of 300 with 1200 to scroll gives 25.
  view_model_->SetScrollPercent(offset / scrollable * 100);
}

QCoro::Task<> MobileRecordsBehavior::SelectAsync(RecordRowViewModel* row) {
  // Tapping the selected card again leaves its edit as it is. An object that is no record row
  // arrives here as null and is ignored.
  if (row == nullptr || row == selected_) co_return;
  co_await SetSelectionAsync(row);
}

QCoro::Task<> MobileRecordsBehavior::SetSelectionAsync(RecordRowViewModel* row) {
  // Local guarded copies are used because the members may point elsewhere by the time the commit
  // below is done.
  QPointer<RecordsViewModel> view_model = view_model_;
  QPointer<RecordRowViewModel> removed = selected_;
  QPointer<RecordRowViewModel> added = row;
  // The list shows the new selection at once, before the wait for the commit.
  selected_ = row;
  emit selectedItemChanged();
  if (view_model == nullptr) co_return;
  if (removed != nullptr) view_model->SelectedRecords().Remove(removed);
  if (added != nullptr) {
    // The record edited before is committed before the next one opens.
    QPointer<RecordRowViewModel> editing = view_model->EditingRecord();
    if (editing != nullptr && editing != added) co_await editing->CommitChangesAsync();
    if (view_model == nullptr || added == nullptr) co_return;
    if (view_model->SelectedRecords().IndexOf(added) < 0)
      view_model->SelectedRecords().Append(added);
    view_model->SetEditingRecord(added);
  }
  view_model->NotifySelectionChanged();
}

QCoro::Task<> MobileRecordsBehavior::SaveAsync() {
  QPointer<RecordsViewModel> view_model = view_model_;
  QPointer<RecordRowViewModel> editing =
      view_model != nullptr ? view_model->EditingRecord() : nullptr;
  if (view_model != nullptr && editing != nullptr) {
    co_await editing->CommitChangesAsync();
    if (view_model != nullptr) view_model->SetEditingRecord(nullptr);
  }
  co_await SetSelectionAsync(nullptr);
}

void MobileRecordsBehavior::Cancel() {
  if (view_model_ != nullptr && view_model_->EditingRecord() != nullptr) {
    view_model_->EditingRecord()->CancelEdit();
    // Cleared here because SetSelectionAsync(nullptr) does not touch the edited record.
    view_model_->SetEditingRecord(nullptr);
  }
  ViewModelBase::StartAsync(SetSelectionAsync(nullptr));
}

}  // namespace quintavel
