#include "Ui/Models/ObjectListModel.h"

#include <algorithm>

namespace quintavel {

ObjectListModel::ObjectListModel(Ownership ownership, QObject* parent)
    : ListModelBase(parent), ownership_(ownership) {}

ObjectListModel::~ObjectListModel() {
  // Owned items are children and die with the model; borrowed ones must not call back.
  for (QObject* item : items_) disconnect(item, nullptr, this, nullptr);
}

int ObjectListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const {
  if (role != ItemRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  return QVariant::fromValue(items_[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> ObjectListModel::roleNames() const { return {{ItemRole, "item"}}; }

int ObjectListModel::IndexOf(const QObject* item) const {
  const auto found = std::find(items_.begin(), items_.end(), item);
  return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void ObjectListModel::Insert(int row, QObject* item) {
  Q_ASSERT(item != nullptr);
  row = std::clamp(row, 0, static_cast<int>(items_.size()));
  Adopt(item);
  beginInsertRows({}, row, row);
  items_.insert(items_.begin() + row, item);
  endInsertRows();
}

void ObjectListModel::RemoveAt(int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  QObject* item = items_[static_cast<std::size_t>(row)];
  beginRemoveRows({}, row, row);
  items_.erase(items_.begin() + row);
  endRemoveRows();
  Release(item);
}

bool ObjectListModel::Remove(QObject* item) {
  const int row = IndexOf(item);
  if (row < 0) return false;
  RemoveAt(row);
  return true;
}

void ObjectListModel::Move(int from, int to) {
  const int size = static_cast<int>(items_.size());
  if (from < 0 || from >= size || to < 0 || to >= size || from == to) return;
  // Qt counts the destination before the move: moving down names the row after the target.
  beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  QObject* item = items_[static_cast<std::size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
  endMoveRows();
}

void ObjectListModel::Reset(std::vector<QObject*> items) {
  for (QObject* item : items) Adopt(item);
  beginResetModel();
  std::vector<QObject*> old = std::move(items_);
  items_ = std::move(items);
  endResetModel();
  for (QObject* item : old) {
    // An item that is kept across the reset stays adopted.
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) Release(item);
  }
}

void ObjectListModel::Adopt(QObject* item) {
  if (ownership_ == Ownership::Owning && item->parent() != this) item->setParent(this);
  connect(item, &QObject::destroyed, this, &ObjectListModel::OnItemDestroyed, Qt::UniqueConnection);
}

void ObjectListModel::Release(QObject* item) {
  disconnect(item, &QObject::destroyed, this, &ObjectListModel::OnItemDestroyed);
  if (ownership_ == Ownership::Owning && item->parent() == this) item->deleteLater();
}

void ObjectListModel::OnItemDestroyed(QObject* item) {
  const int row = IndexOf(item);
  if (row < 0) return;
  beginRemoveRows({}, row, row);
  items_.erase(items_.begin() + row);
  endRemoveRows();
}

}  // namespace quintavel
