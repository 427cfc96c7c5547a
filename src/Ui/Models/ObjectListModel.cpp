#include "Ui/Models/ObjectListModel.h"

#include <QHash>
#include <QSet>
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

namespace {

// Which of `values` (distinct) form a longest increasing subsequence: those keep their places
// and the others move around them.
std::vector<bool> LongestIncreasing(const std::vector<int>& values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> tails;  // index of the smallest tail of each length
  std::vector<std::ptrdiff_t> previous(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const auto place = std::lower_bound(tails.begin(), tails.end(), values[i],
                                        [&](std::size_t t, int v) { return values[t] < v; });
    if (place != tails.begin()) previous[i] = static_cast<std::ptrdiff_t>(*(place - 1));
    if (place == tails.end()) {
      tails.push_back(i);
    } else {
      *place = i;
    }
  }
  std::vector<bool> kept(n, false);
  for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); i >= 0;
       i = previous[static_cast<std::size_t>(i)]) {
    kept[static_cast<std::size_t>(i)] = true;
  }
  return kept;
}

}  // namespace

void ObjectListModel::Update(std::vector<QObject*> items) {
  emit aboutToUpdate();
  QHash<const QObject*, int> target;
  target.reserve(static_cast<qsizetype>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    Q_ASSERT(items[i] != nullptr);
    if (target.contains(items[i])) {
      Reset(std::move(items));
      return;
    }
    target.insert(items[i], static_cast<int>(i));
  }
  const QSet<const QObject*> before(items_.begin(), items_.end());
  std::vector<QObject*> fresh;
  for (QObject* item : items) {
    if (!before.contains(item)) fresh.push_back(item);
  }

  // 1. A new item takes the row of an item that leaves, as long as both are left: the row's
  // delegate stays and shows the new item (a change, not a removal and an insertion). The items
  // that leave are deleted only once every row has changed (and then later), so no view meets a
  // dead item in a signal.
  std::vector<QObject*> leaving;
  std::size_t taken = 0;
  for (int row = 0; row < static_cast<int>(items_.size()) && taken < fresh.size();) {
    if (target.contains(items_[static_cast<std::size_t>(row)])) {
      ++row;
      continue;
    }
    const int first = row;
    for (; row < static_cast<int>(items_.size()) && taken < fresh.size() &&
           !target.contains(items_[static_cast<std::size_t>(row)]);
         ++row) {
      leaving.push_back(items_[static_cast<std::size_t>(row)]);
      Adopt(fresh[taken]);
      items_[static_cast<std::size_t>(row)] = fresh[taken++];
    }
    emit dataChanged(index(first), index(row - 1), {ItemRole});
  }
  QSet<const QObject*> present(before);
  for (std::size_t i = 0; i < taken; ++i) present.insert(fresh[i]);

  // 2. The other items that leave, a contiguous range at a time from the end.
  for (int last = static_cast<int>(items_.size()) - 1; last >= 0;) {
    if (target.contains(items_[static_cast<std::size_t>(last)])) {
      --last;
      continue;
    }
    int first = last;
    while (first > 0 && !target.contains(items_[static_cast<std::size_t>(first - 1)])) --first;
    beginRemoveRows({}, first, last);
    leaving.insert(leaving.end(), items_.begin() + first, items_.begin() + last + 1);
    items_.erase(items_.begin() + first, items_.begin() + last + 1);
    endRemoveRows();
    last = first - 1;
  }

  // 3. The items now listed, in their new order: the longest run already in order stays put,
  // each other item moves right behind the one before it in the new order.
  std::vector<int> places;
  places.reserve(items_.size());
  for (QObject* item : items_) places.push_back(target.value(item));
  const std::vector<bool> in_order = LongestIncreasing(places);
  QSet<const QObject*> settled;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (in_order[i]) settled.insert(items_[i]);
  }
  QObject* previous = nullptr;
  for (QObject* item : items) {
    if (!present.contains(item)) continue;
    if (!settled.contains(item)) {
      const int from = IndexOf(item);
      const int to = previous == nullptr ? 0 : IndexOf(previous) + 1;
      // Qt names the destination before the move; next to itself is no move.
      if (to != from && to != from + 1) {
        beginMoveRows({}, from, from, {}, to);
        items_.erase(items_.begin() + from);
        items_.insert(items_.begin() + (from < to ? to - 1 : to), item);
        endMoveRows();
      }
    }
    previous = item;
  }

  // 4. The rest of the new items, a contiguous range at a time from the top: everything above a
  // range is in its final place already.
  for (std::size_t first = 0; first < items.size();) {
    if (present.contains(items[first])) {
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    while (end < items.size() && !present.contains(items[end])) ++end;
    for (std::size_t i = first; i < end; ++i) Adopt(items[i]);
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(end) - 1);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + first,
                  items.begin() + end);
    endInsertRows();
    first = end;
  }
  Q_ASSERT(items_ == items);
  for (QObject* item : leaving) Release(item);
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
