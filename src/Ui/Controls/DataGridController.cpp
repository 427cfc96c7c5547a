#include "Ui/Controls/DataGridController.h"

#include <algorithm>

#include "Ui/Models/ObjectListModel.h"

namespace quintavel {

DataGridController::DataGridController(QObject* parent) : QObject(parent) {}

void DataGridController::SetModel(QAbstractItemModel* model) {
  if (model_ == model) return;
  for (const auto& connection : model_connections_) disconnect(connection);
  model_connections_.clear();
  clearSelection();
  editing_item_ = nullptr;
  row_edit_item_ = nullptr;
  editing_column_ = -1;
  model_ = model;
  item_role_ = -1;
  current_ = QPersistentModelIndex();
  if (model_ != nullptr) {
    auto count_changed = [this] { emit rowCountChanged(); };
    model_connections_ = {
        connect(model_, &QAbstractItemModel::rowsInserted, this, count_changed),
        connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { ForgetRows(first, last); }),
        connect(model_, &QAbstractItemModel::rowsRemoved, this,
                [this] {
                  emit rowCountChanged();
                  emit currentChanged();
                }),
        // A new filter or sort pass remakes the rows: an edit still open is committed while its
        // row and cell editor exist, so what was typed is saved rather than dropped with the row.
        connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] {
                  if (editing_item_ != nullptr || row_edit_item_ != nullptr) commitEdit();
                }),
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { OnModelReset(); }),
        connect(model_, &QAbstractItemModel::layoutChanged, this,
                [this] { emit currentChanged(); }),
        connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { emit currentChanged(); }),
        // A row that shows another item now: the one it showed is no longer selected or edited.
        connect(model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                  if (!roles.contains(ItemRole())) return;
                  ForgetAbsentItems();
                  emit currentChanged();
                }),
    };
    // The same for a pass that updates the rows in place, where the edited row may leave.
    if (auto* list = qobject_cast<ObjectListModel*>(model_)) {
      model_connections_.append(connect(list, &ObjectListModel::aboutToUpdate, this, [this] {
        if (editing_item_ != nullptr || row_edit_item_ != nullptr) commitEdit();
      }));
    }
  }
  emit modelChanged();
  emit rowCountChanged();
  emit currentChanged();
  emit editingChanged();
}

int DataGridController::ItemRole() const {
  // Looked up when first needed: a proxy knows its roles only once it has its source.
  if (item_role_ < 0 && model_ != nullptr) {
    item_role_ = model_->roleNames().key(QByteArrayLiteral("item"), -1);
  }
  return item_role_;
}

void DataGridController::ForgetRows(int first, int last) {
  QVariantList removed;
  for (int row = first; row <= last; ++row) {
    QObject* item = itemAt(row);
    if (item == nullptr) continue;
    if (selected_set_.remove(item)) {
      selected_.removeIf([item](const QPointer<QObject>& entry) { return entry == item; });
      removed.append(QVariant::fromValue(item));
    }
    if (editing_item_ == item || row_edit_item_ == item) {
      editing_item_ = nullptr;
      row_edit_item_ = nullptr;
      editing_column_ = -1;
      emit editingChanged();
    }
  }
  if (!removed.isEmpty()) AnnounceSelection({}, removed);
}

void DataGridController::OnModelReset() {
  item_role_ = -1;
  ForgetAbsentItems();
  emit rowCountChanged();
  emit currentChanged();
}

void DataGridController::ForgetAbsentItems() {
  // The items of a reset list may be gone already: drop the selection quietly except for the
  // items still alive, which the screen may have to forget. One pass over the rows, however
  // large the selection.
  PruneSelection();
  QSet<QObject*> present;
  if (!selected_.isEmpty() || editing_item_ != nullptr) {
    const int count = RowCount();
    present.reserve(count);
    for (int row = 0; row < count; ++row) present.insert(itemAt(row));
  }
  QVariantList removed;
  QList<QPointer<QObject>> still;
  for (const auto& item : selected_) {
    if (item == nullptr) continue;
    if (present.contains(item)) {
      still.append(item);
    } else {
      removed.append(QVariant::fromValue(item.data()));
    }
  }
  if (!removed.isEmpty()) {
    selected_ = still;
    selected_set_.clear();
    for (const auto& item : still) selected_set_.insert(item);
    AnnounceSelection({}, removed);
  }
  if (editing_item_ != nullptr && !present.contains(editing_item_)) {
    editing_item_ = nullptr;
    row_edit_item_ = nullptr;
    editing_column_ = -1;
    emit editingChanged();
  }
}

void DataGridController::PruneSelection() {
  const auto old_size = selected_.size();
  selected_.removeIf([](const QPointer<QObject>& item) { return item == nullptr; });
  if (selected_.size() != old_size) {
    selected_set_.clear();
    for (const auto& item : selected_) selected_set_.insert(item);
    AnnounceSelection({}, {});
  }
}

// Columns.

QQmlListProperty<DataGridColumn> DataGridController::ColumnsProperty() {
  return QQmlListProperty<DataGridColumn>(this, nullptr, &AppendColumnAt, &ColumnCountAt, &ColumnAt,
                                          &ClearColumnsAt);
}

void DataGridController::AppendColumnAt(QQmlListProperty<DataGridColumn>* list,
                                        DataGridColumn* column) {
  static_cast<DataGridController*>(list->object)->AppendColumn(column);
}
qsizetype DataGridController::ColumnCountAt(QQmlListProperty<DataGridColumn>* list) {
  return static_cast<DataGridController*>(list->object)->columns_.size();
}
DataGridColumn* DataGridController::ColumnAt(QQmlListProperty<DataGridColumn>* list,
                                             qsizetype index) {
  return static_cast<DataGridController*>(list->object)->columns_.value(index);
}
void DataGridController::ClearColumnsAt(QQmlListProperty<DataGridColumn>* list) {
  static_cast<DataGridController*>(list->object)->ClearColumns();
}

void DataGridController::AppendColumn(DataGridColumn* column) {
  if (column == nullptr) return;
  columns_.append(column);
  user_widths_.append(-1);
  connect(column, &DataGridColumn::changed, this, &DataGridController::Recalculate);
  Recalculate();
  emit columnsChanged();
}

void DataGridController::ClearColumns() {
  for (DataGridColumn* column : columns_) disconnect(column, nullptr, this, nullptr);
  columns_.clear();
  user_widths_.clear();
  Recalculate();
  emit columnsChanged();
}

void DataGridController::SetViewportWidth(double width) {
  if (qFuzzyCompare(viewport_width_, width)) return;
  viewport_width_ = width;
  emit viewportWidthChanged();
  Recalculate();
}

void DataGridController::Recalculate() {
  QList<double> widths;
  double fixed = 0;
  QList<int> stars;
  for (int i = 0; i < columns_.size(); ++i) {
    const DataGridColumn* column = columns_[i];
    if (user_widths_[i] >= 0) {
      widths.append(user_widths_[i]);
    } else if (column->Star()) {
      widths.append(column->MinWidth());
      stars.append(i);
      continue;
    } else {
      widths.append(std::max(column->Width(), column->MinWidth()));
    }
    fixed += widths.back();
  }
  // Star columns share what is left equally; one whose share is below its minimum keeps the
  // minimum and the others share the rest.
  QList<int> open = stars;
  double left = std::max(0.0, viewport_width_ - fixed);
  bool changed = true;
  while (changed && !open.isEmpty()) {
    changed = false;
    const double share = left / open.size();
    for (int i : open) {
      if (columns_[i]->MinWidth() > share) {
        widths[i] = columns_[i]->MinWidth();
        left = std::max(0.0, left - widths[i]);
        open.removeOne(i);
        changed = true;
        break;
      }
    }
  }
  for (int i : open) widths[i] = left / open.size();
  if (widths != widths_) {
    widths_ = widths;
    emit widthsChanged();
  }
}

QVariantList DataGridController::Widths() const {
  QVariantList widths;
  for (double width : widths_) widths.append(width);
  return widths;
}

double DataGridController::TotalWidth() const {
  double total = 0;
  for (double width : widths_) total += width;
  return total;
}

double DataGridController::columnWidth(int column) const { return widths_.value(column, 0); }

double DataGridController::columnX(int column) const {
  double x = 0;
  for (int i = 0; i < column && i < widths_.size(); ++i) x += widths_[i];
  return x;
}

int DataGridController::columnAt(double x) const {
  if (x < 0) return -1;
  double right = 0;
  for (int i = 0; i < widths_.size(); ++i) {
    right += widths_[i];
    if (x < right) return i;
  }
  return -1;
}

void DataGridController::resizeColumn(int column, double width) {
  if (column < 0 || column >= columns_.size() || !columns_[column]->CanUserResize()) return;
  user_widths_[column] = std::max(width, columns_[column]->MinWidth());
  Recalculate();
}

int DataGridController::columnIndexOf(const QString& header) const {
  for (int i = 0; i < columns_.size(); ++i) {
    if (columns_[i]->Header() == header) return i;
  }
  return -1;
}

// Rows.

int DataGridController::RowCount() const { return model_ != nullptr ? model_->rowCount() : 0; }

QObject* DataGridController::itemAt(int row) const {
  if (model_ == nullptr || ItemRole() < 0 || row < 0 || row >= model_->rowCount()) return nullptr;
  return model_->data(model_->index(row, 0), item_role_).value<QObject*>();
}

int DataGridController::rowOf(QObject* item) const {
  if (item == nullptr || model_ == nullptr) return -1;
  if (CurrentItem() == item) return current_.row();
  const int count = model_->rowCount();
  for (int row = 0; row < count; ++row) {
    if (itemAt(row) == item) return row;
  }
  return -1;
}

QObject* DataGridController::CurrentItem() const {
  if (!current_.isValid() || model_ == nullptr || ItemRole() < 0) return nullptr;
  return model_->data(current_, item_role_).value<QObject*>();
}

int DataGridController::CurrentRow() const { return current_.isValid() ? current_.row() : -1; }

void DataGridController::SetCurrentColumn(int column) {
  if (current_column_ == column) return;
  current_column_ = column;
  emit currentChanged();
}

void DataGridController::SetCurrent(const QModelIndex& index) {
  if (QModelIndex(current_) == index) return;
  current_ = QPersistentModelIndex(index);
  emit currentChanged();
}

// Selection.

bool DataGridController::isSelected(QObject* item) const {
  return item != nullptr && selected_set_.contains(item);
}

QVariantList DataGridController::selectedItems() const {
  QVariantList items;
  for (const auto& item : selected_) {
    if (item != nullptr) items.append(QVariant::fromValue(item.data()));
  }
  return items;
}

QList<QObject*> DataGridController::SelectedItems() const {
  QList<QObject*> items;
  for (const auto& item : selected_) {
    if (item != nullptr) items.append(item.data());
  }
  return items;
}

void DataGridController::AnnounceSelection(const QVariantList& added, const QVariantList& removed) {
  ++selection_revision_;
  emit selectionChanged(added, removed);
}

void DataGridController::ReplaceSelection(const QList<QObject*>& items) {
  QVariantList removed;
  QVariantList added;
  QSet<QObject*> wanted(items.begin(), items.end());
  for (const auto& item : selected_) {
    if (item != nullptr && !wanted.contains(item)) removed.append(QVariant::fromValue(item.data()));
  }
  for (QObject* item : items) {
    if (!selected_set_.contains(item)) added.append(QVariant::fromValue(item));
  }
  if (added.isEmpty() && removed.isEmpty()) return;
  // The new selection in the order given.
  selected_.clear();
  for (QObject* item : items) selected_.append(item);
  selected_set_ = wanted;
  AnnounceSelection(added, removed);
}

void DataGridController::EndRowEditIfOther(QObject* item) {
  if (row_edit_item_ != nullptr && row_edit_item_ != item) commitEdit();
}

void DataGridController::select(int row) {
  QObject* item = itemAt(row);
  if (item == nullptr) return;
  EndRowEditIfOther(item);
  SetCurrent(model_->index(row, 0));
  ReplaceSelection({item});
}

void DataGridController::toggle(int row) {
  QObject* item = itemAt(row);
  if (item == nullptr) return;
  if (selected_set_.contains(item)) {
    selected_.removeIf([item](const QPointer<QObject>& entry) { return entry == item; });
    selected_set_.remove(item);
    if (CurrentItem() == item) {
      QObject* next = selected_.isEmpty() ? nullptr : selected_.first().data();
      const int next_row = rowOf(next);
      SetCurrent(next_row >= 0 ? model_->index(next_row, 0) : QModelIndex());
    }
    AnnounceSelection({}, {QVariant::fromValue(item)});
  } else {
    EndRowEditIfOther(item);
    selected_.append(item);
    selected_set_.insert(item);
    if (!current_.isValid()) SetCurrent(model_->index(row, 0));
    AnnounceSelection({QVariant::fromValue(item)}, {});
  }
}

bool DataGridController::selectRange(int row) {
  const int anchor = CurrentRow();
  if (anchor < 0 || itemAt(row) == nullptr) return false;
  QList<QObject*> items;
  for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) items.append(itemAt(i));
  ReplaceSelection(items);
  return true;
}

void DataGridController::clearSelection() {
  QVariantList removed = selectedItems();
  selected_.clear();
  selected_set_.clear();
  SetCurrent(QModelIndex());
  if (!removed.isEmpty()) AnnounceSelection({}, removed);
}

void DataGridController::moveCurrent(int delta) {
  const int count = RowCount();
  if (count == 0) return;
  const int row = CurrentRow() < 0 ? 0 : std::clamp(CurrentRow() + delta, 0, count - 1);
  select(row);
}

// Editing.

bool DataGridController::isColumnEditable(int column) const {
  return column >= 0 && column < columns_.size() && columns_[column]->IsEditable();
}

bool DataGridController::beginEdit(int row, int column) {
  QObject* item = itemAt(row);
  if (item == nullptr || !isColumnEditable(column)) return false;
  if (editing_item_ == item && editing_column_ == column) return true;
  if (editing_item_ != nullptr) commitCellEdit();
  if (CurrentItem() != item || !selected_set_.contains(item) || selected_.size() != 1) {
    select(row);
  }
  SetCurrentColumn(column);
  editing_item_ = item;
  editing_column_ = column;
  row_edit_item_ = item;
  emit editingChanged();
  return true;
}

bool DataGridController::beginEditCurrent() { return beginEdit(CurrentRow(), current_column_); }

void DataGridController::commitCellEdit() {
  if (editing_item_ == nullptr) return;
  emit cellEditEnding(true);
  editing_item_ = nullptr;
  editing_column_ = -1;
  emit editingChanged();
}

void DataGridController::cancelCellEdit() {
  if (editing_item_ == nullptr) return;
  emit cellEditEnding(false);
  editing_item_ = nullptr;
  editing_column_ = -1;
  emit editingChanged();
}

void DataGridController::commitEdit() {
  commitCellEdit();
  if (row_edit_item_ == nullptr) return;
  QObject* item = row_edit_item_;
  row_edit_item_ = nullptr;
  emit rowEditEnding(item, true);
}

void DataGridController::cancelEdit() {
  cancelCellEdit();
  if (row_edit_item_ == nullptr) return;
  QObject* item = row_edit_item_;
  row_edit_item_ = nullptr;
  emit rowEditEnding(item, false);
}

bool DataGridController::editNextCell(bool forward) {
  int row = editing_item_ != nullptr ? rowOf(editing_item_) : CurrentRow();
  int column = editing_item_ != nullptr ? editing_column_ : current_column_;
  if (row < 0) return false;
  const int count = RowCount();
  const int step = forward ? 1 : -1;
  for (;;) {
    column += step;
    if (column >= columns_.size()) {
      column = 0;
      row += 1;
    } else if (column < 0) {
      column = static_cast<int>(columns_.size()) - 1;
      row -= 1;
    }
    if (row < 0 || row >= count) return false;
    if (isColumnEditable(column)) return beginEdit(row, column);
  }
}

}  // namespace quintavel
