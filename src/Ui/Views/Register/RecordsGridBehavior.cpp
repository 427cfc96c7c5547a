/*
 * Connects a data grid with the register's view model: presses, keys, drops and picked suggestions
 * become calls on the view model, and the selection is carried both ways. A change in the grid
 * goes through OnGridSelectionChanged to the register, and one made in the register comes back
 * through OnSelectedRecordChanged, with syncing_selection_ keeping the two from answering each
 * other. The grid's current row is also tracked, so that it becomes the details item while its
 * split is edited. Slow work such as commits and sorting is started as a coroutine and not waited
 * for.
 */
#include "Ui/Views/Register/RecordsGridBehavior.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include "Domain/Entities/Record.h"
#include "Ui/ViewModels/Register/RecordRowViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

RecordsGridBehavior::RecordsGridBehavior(QObject* parent) : QObject(parent) {}

RecordsGridBehavior::~RecordsGridBehavior() {
  if (window_ != nullptr) window_->removeEventFilter(this);
}

void RecordsGridBehavior::SetViewModel(RecordsViewModel* view_model) {
  if (view_model_ == view_model) return;
  for (const auto& connection : view_model_connections_) disconnect(connection);
  view_model_connections_.clear();
  view_model_ = view_model;
  if (view_model_ != nullptr) {
    view_model_connections_ = {
        connect(view_model_, &RecordsViewModel::selectedRecordChanged, this,
                &RecordsGridBehavior::OnSelectedRecordChanged),
    };
  }
  emit viewModelChanged();
}

void RecordsGridBehavior::SetView(QQuickItem* view) {
  if (view_ == view) return;
  if (view_ != nullptr) disconnect(view_, nullptr, this, nullptr);
  view_ = view;
  if (view_ != nullptr) {
    // The view may have no window yet or may move to another one, so the filter follows it. The
    // WatchWindow call below deals with the window it has now.
    connect(view_, &QQuickItem::windowChanged, this, &RecordsGridBehavior::WatchWindow);
  }
  WatchWindow();
  emit viewChanged();
}

// The filter sits on the window because key presses pass through there before they reach the
// focused item. The old window loses its filter first, so only one window is watched at a time.
void RecordsGridBehavior::WatchWindow() {
  QQuickWindow* window = view_ != nullptr ? view_->window() : nullptr;
  if (window_ == window) return;
  if (window_ != nullptr) window_->removeEventFilter(this);
  window_ = window;
  if (window_ != nullptr) window_->installEventFilter(this);
}

void RecordsGridBehavior::SetGrid(DataGridController* grid) {
  if (grid_ == grid) return;
  for (const auto& connection : grid_connections_) disconnect(connection);
  grid_connections_.clear();
  grid_ = grid;
  if (grid_ != nullptr) {
    grid_connections_ = {
        connect(grid_, &DataGridController::selectionChanged, this,
                &RecordsGridBehavior::OnGridSelectionChanged),
        connect(grid_, &DataGridController::rowEditEnding, this,
                &RecordsGridBehavior::OnRowEditEnding),
    };
  }
  emit gridChanged();
}

QObject* RecordsGridBehavior::DetailsItem() const { return details_item_; }

RecordRowViewModel* RecordsGridBehavior::RowAt(int row) const {
  return grid_ != nullptr ? qobject_cast<RecordRowViewModel*>(grid_->itemAt(row)) : nullptr;
}

// Escape while a deletion is pending: before any control of the view (a text box included)
// sees the key.
bool RecordsGridBehavior::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the keys of the whole window, so they are left alone while this view is
  // hidden.
  if (event->type() == QEvent::KeyPress && view_model_ != nullptr && view_ != nullptr &&
      view_->isVisible()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && view_model_->HasPendingDelete()) {
      view_model_->CancelPendingDelete();
      return true;
    }
    // The banner's "Press Delete to confirm" holds wherever the focus went (the toolbar's
    // button, the filter bar), except in a text box, where Delete edits the text.
    if (key->key() == Qt::Key_Delete && view_model_->HasPendingDelete() && window_ != nullptr &&
        !isTextField(window_->activeFocusItem())) {
      auto* command = view_model_->DeleteRecordCommand();
      if (command->CanExecute()) command->Execute();
      // The key is taken even if the command cannot run, so that the focused control does not act
      // on it as well.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool RecordsGridBehavior::cellPressed(int row, int column, int modifiers) {
  if (grid_ == nullptr || view_model_ == nullptr) return false;
  // While the selected row edits its split, presses belong to the split editor and the grid.
  if (auto* selected = qobject_cast<RecordRowViewModel*>(grid_->CurrentItem());
      selected != nullptr && selected->IsEditingSplit()) {
    return false;
  }
  RecordRowViewModel* record = RowAt(row);
  if (record == nullptr) return false;
  const bool toggle = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
  const bool range = (modifiers & Qt::ShiftModifier) != 0;
  if (toggle || range) return false;  // the grid's own toggle and range
  if (column == kStatusColumn) {
    const QList<QObject*> selected = grid_->SelectedItems();
    // A press on a row within a selection of several changes them all; a press on a row outside it
    // selects that row alone first.
    if (selected.size() > 1 && selected.contains(record)) {
      // In the grid's display order; the first decides the new status.
      std::vector<RecordRowViewModel*> rows;
      rows.reserve(static_cast<std::size_t>(selected.size()));
      // Walking the grid's rows, not the list of selected items, is what gives the display order.
      for (int i = 0; i < grid_->RowCount(); ++i) {
        auto* candidate = RowAt(i);
        if (candidate != nullptr && grid_->isSelected(candidate)) rows.push_back(candidate);
      }
      ViewModelBase::StartAsync(view_model_->CycleStatusAsync(std::move(rows)));
    } else {
      grid_->select(row);
      ViewModelBase::StartAsync(view_model_->CycleStatusAsync(record));
    }
    return true;
  }
  if (column == kCategoryColumn && record->IsSplit()) {
    if (grid_->CurrentItem() != record || grid_->SelectedCount() != 1) grid_->select(row);
    // Typed text must be committed before split mode starts: UpdateDetails cancels an open cell
    // edit once the tracked row edits its split, and the text would be lost.
    grid_->commitCellEdit();
    record->EnterSplitModeCommand()->Execute();
    return true;
  }
  return false;
}

// Returns true when the key was used here. On Escape the delete banner comes first, so with the
// banner showing, one press removes the pending deletion and only the next one reverts the row's
// edit.
bool RecordsGridBehavior::keyPressed(int key, bool from_text_field) {
  if (grid_ == nullptr || view_model_ == nullptr) return false;
  auto* selected = qobject_cast<RecordRowViewModel*>(grid_->CurrentItem());
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected != nullptr && selected->IsEditingSplit()) {
        AsyncCommand* approve = selected->ApproveSplitCommand();
        if (approve->CanExecute()) approve->Execute();
        // Enter counts as used throughout a split edit, even when the split cannot be approved
        // yet.
        return true;
      }
      return false;
    case Qt::Key_Delete:
      if (from_text_field) return false;
      // The first Delete marks the selected rows, and a second one, while the banner shows, runs
      // the delete command. With nothing selected the key is taken without effect.
      if (view_model_->ShowDeleteBanner()) {
        auto* command = view_model_->DeleteRecordCommand();
        if (command->CanExecute()) command->Execute();
      } else if (!view_model_->SelectedRecords().IsEmpty()) {
        view_model_->MarkSelectedForDeletion();
      }
      return true;
    case Qt::Key_Escape: {
      if (view_model_->ShowDeleteBanner()) {
        view_model_->CancelPendingDelete();
        return true;
      }
      if (selected == nullptr) return false;
      const int row = grid_->CurrentRow();
      // The grid's edit is cancelled before the record's, and the current row is noted beforehand
      // since it may differ afterwards.
      grid_->cancelEdit();
      selected->CancelEdit();
      // The same row stays selected.
      if (grid_->CurrentRow() != row && row >= 0) grid_->select(row);
      return true;
    }
    default:
      return false;
  }
}

// The text items are recognised by class name because their C++ classes are private to Qt Quick.
// The parents are searched as well, since the item given may be a part inside the field.
bool RecordsGridBehavior::isTextField(QObject* item) {
  for (auto* node = qobject_cast<QQuickItem*>(item); node != nullptr; node = node->parentItem()) {
    if (node->inherits("QQuickTextInput") || node->inherits("QQuickTextEdit")) return true;
  }
  return false;
}

void RecordsGridBehavior::nearEnd(double percent) {
  // A list that is empty or has nothing more to load reports no position.
  if (view_model_ == nullptr || !view_model_->CanLoadMore() || view_model_->Records().IsEmpty()) {
    return;
  }
  view_model_->SetScrollPercent(percent);
}

// The flag is turned round on the way: descending true reaches SortByColumnAsync as false.
void RecordsGridBehavior::sortBy(const QString& column, bool descending) {
  // The register sorts every record of the filtered list off the UI thread, not only the rows
  // made so far.
  if (view_model_ != nullptr)
    ViewModelBase::StartAsync(view_model_->SortByColumnAsync(column, !descending));
}

void RecordsGridBehavior::rowDropped(QObject* item, int target_row) {
  auto* dragged = qobject_cast<RecordRowViewModel*>(item);
  RecordRowViewModel* target = RowAt(target_row);
  if (dragged == nullptr || target == nullptr || target == dragged) return;
  // A drop works by changing the date: on the top row the record gets today's date, on another row
  // the date of the record it was dropped on.
  const QDate date = target_row == 0 ? QDate::currentDate() : target->Date();
  QPointer<RecordsViewModel> view_model = view_model_;
  QPointer<RecordRowViewModel> row = dragged;
  // The coroutine takes its values as parameters, which are copied into its frame. Captures would
  // belong to the lambda object, which is gone once this method returns, while the commit may
  // still be waited for.
  auto save = [](QPointer<RecordsViewModel> view_model, QPointer<RecordRowViewModel> row,
                 QDate date) -> QCoro::Task<> {
    row->SetDate(date);
    co_await row->CommitChangesAsync();
    // The row is moved only after its new date is committed, and by then either object may have
    // been destroyed.
    if (view_model != nullptr && row != nullptr) view_model->MoveRecordAfterReorder(row);
  };
  ViewModelBase::StartAsync(save(view_model, row, date));
}

void RecordsGridBehavior::filesDropped(int row, const QVariantList& urls) {
  RecordRowViewModel* record = RowAt(row);
  // Files are attached to the stored record behind the row, so a row that has none yet ignores the
  // drop.
  if (view_model_ == nullptr || record == nullptr || !record->BackingRecord()) return;
  std::vector<QUrl> files;
  for (const QVariant& value : urls) {
    // Web addresses fail the local file test and paths that no longer exist fail isFile(), so
    // neither is passed on.
    const QUrl url = value.toUrl();
    // Folders are left out.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files.push_back(url);
  }
  if (files.empty()) return;
  ViewModelBase::StartAsync(
      view_model_->AttachStorageFilesToRecordAsync(*record->BackingRecord(), files));
}

void RecordsGridBehavior::openSplit(QObject* item) {
  auto* record = qobject_cast<RecordRowViewModel*>(item);
  if (record == nullptr || grid_ == nullptr) return;
  const int row = grid_->rowOf(record);
  // The row is selected again only if it is not already the sole selection. A record that is not
  // among the grid's rows enters split mode without a change of selection.
  if (row >= 0 && (grid_->CurrentItem() != record || grid_->SelectedCount() != 1)) {
    grid_->select(row);
  }
  record->EnterSplitModeCommand()->Execute();
}

void RecordsGridBehavior::enterSplitModeOfSelected() {
  if (view_model_ == nullptr || view_model_->SelectedRecord() == nullptr) return;
  openSplit(view_model_->SelectedRecord());
}

void RecordsGridBehavior::makeTransferOfSelected() {
  if (view_model_ == nullptr || view_model_->SelectedRecord() == nullptr) return;
  Command* command = view_model_->SelectedRecord()->MakeTransferCommand();
  if (command->CanExecute()) command->Execute();
}

void RecordsGridBehavior::prepareSuggestionBox(QQuickItem* box) {
  if (box == nullptr) return;
  auto* field = box->property("textField").value<QQuickItem*>();
  // Kept so that suggestionPicked can tell a new choice from a box that was opened and closed
  // unchanged.
  text_at_opening_ = box->property("text").toString();
  (field != nullptr ? field : box)->forceActiveFocus();
  box->setProperty("isDropDownOpen", true);
  // With the whole text selected, the first character typed replaces it.
  if (field != nullptr) QMetaObject::invokeMethod(field, "selectAll");
}

void RecordsGridBehavior::suggestionPicked(QQuickItem* box, const QString& header) {
  if (box == nullptr || grid_ == nullptr) return;
  auto* row = qobject_cast<RecordRowViewModel*>(grid_->CurrentItem());
  const QString text = box->property("text").toString();
  // An unchanged or empty text is not written back: a box opened with "Food" and closed with
  // "Food" starts no commit.
  if (row == nullptr || text.isEmpty() || text == text_at_opening_) return;
  // After the drop-down has closed and pending input is handled.
  QPointer<RecordRowViewModel> target = row;
  QPointer<DataGridController> grid = grid_;
  // The row or the grid may be destroyed before the timer fires, hence the guarded pointers.
  // Passing this object as the context drops the call if it is destroyed first.
  QTimer::singleShot(0, this, [target, grid, text, header] {
    if (target == nullptr || grid == nullptr) return;
    // The header text decides which property is set, so these literals must match the grid's
    // column headers; a header that matches none of them drops the choice.
    if (header == QLatin1String("Category")) {
      target->SetCategoryName(text);
    } else if (header == QLatin1String("Account")) {
      target->SetAccountName(text);
    } else if (header == QLatin1String("Payee")) {
      target->SetPayee(text);
    } else {
      return;
    }
    // A record being typed in goes on to its next cell: it is saved on Enter or when the edit
    // leaves the row, not before its amount is in.
    if (target->IsNew()) {
      grid->editNextCell(true);
      return;
    }
    grid->commitEdit();
  });
}

void RecordsGridBehavior::OnRowEditEnding(QObject* item, bool commit) {
  auto* row = qobject_cast<RecordRowViewModel*>(item);
  if (row == nullptr) return;
  if (commit) {
    ViewModelBase::StartAsync(row->CommitChangesAsync());
  } else {
    row->CancelEdit();
  }
}

void RecordsGridBehavior::OnGridSelectionChanged(const QVariantList& added,
                                                 const QVariantList& removed) {
  if (view_model_ == nullptr || grid_ == nullptr) return;
  // Set for the whole update, because SetSelectedRecord can signal a change that
  // OnSelectedRecordChanged would otherwise send back to the grid in the middle of its own
  // selection change.
  syncing_selection_ = true;
  ObjectList<RecordRowViewModel>& selected = view_model_->SelectedRecords();
  for (const QVariant& value : removed) {
    auto* row = qobject_cast<RecordRowViewModel*>(value.value<QObject*>());
    if (row != nullptr) selected.Remove(row);
  }
  for (const QVariant& value : added) {
    auto* row = qobject_cast<RecordRowViewModel*>(value.value<QObject*>());
    // A row may already have been added by the register, and must not be listed twice.
    if (row != nullptr && selected.IndexOf(row) < 0) selected.Append(row);
  }
  view_model_->NotifySelectionChanged();
  auto* current = qobject_cast<RecordRowViewModel*>(grid_->CurrentItem());
  // The selected record follows the grid's current item, which is one row even when several are
  // selected.
  view_model_->SetSelectedRecord(current);
  syncing_selection_ = false;
  // Runs after the flag is cleared, with the row that the register now has as its selected record.
  TrackRow(current);
}

void RecordsGridBehavior::OnSelectedRecordChanged() {
  if (syncing_selection_ || view_model_ == nullptr || grid_ == nullptr) return;
  RecordRowViewModel* selected = view_model_->SelectedRecord();
  if (selected == grid_->CurrentItem()) return;
  const int row = grid_->rowOf(selected);
  if (row >= 0) {
    grid_->select(row);
  } else {
    // Reached when the register has no selected record, or has one that is not among the grid's
    // rows.
    grid_->clearSelection();
  }
}

void RecordsGridBehavior::TrackRow(RecordRowViewModel* row) {
  if (tracked_ != row) {
    // Without this, the row left behind would go on calling UpdateDetails. A null row leaves
    // nothing connected.
    disconnect(tracked_connection_);
    tracked_ = row;
    if (row != nullptr) {
      tracked_connection_ = connect(row, &RecordRowViewModel::isEditingSplitChanged, this,
                                    &RecordsGridBehavior::UpdateDetails);
    }
  }
  UpdateDetails();
}

void RecordsGridBehavior::UpdateDetails() {
  QObject* details = tracked_ != nullptr && tracked_->IsEditingSplit() ? tracked_.data() : nullptr;
  // An open cell editor closes without saving when the split editor takes over, so a caller that
  // wants to keep its text has to commit it first.
  if (details != nullptr && grid_ != nullptr) grid_->cancelCellEdit();
  // The signal is sent only for a real change, as this method also runs on selection changes that
  // leave the details as they were.
  if (details_item_ == details) return;
  details_item_ = details;
  emit detailsItemChanged();
}

}  // namespace quintavel
