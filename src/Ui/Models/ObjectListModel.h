#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "Ui/Models/ListModelBase.h"

namespace quintavel {

// A list of QObject items (row view models) for a ListView or Repeater. Each row has one role,
// `item`, the object itself; a delegate declares `required property QtObject item` (or a typed
// one) and binds to the item's own properties, which announce their own changes.
//
// An owning list parents the items it receives to itself and deletes the ones it drops (later,
// so a delegate that is still bound lets go first); a borrowing list leaves them alone. Either
// way an item that is destroyed elsewhere leaves the list.
class ObjectListModel : public quintavel::ListModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("List models are made by their view models")

 public:
  enum class Ownership { Owning, Borrowing };
  enum Roles { ItemRole = Qt::UserRole + 1 };

  explicit ObjectListModel(Ownership ownership = Ownership::Owning, QObject* parent = nullptr);
  ~ObjectListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<QObject*>& Items() const { return items_; }
  QObject* At(int row) const { return items_.at(static_cast<std::size_t>(row)); }
  // The item of a row, null outside the list: QML's typed reach into the list.
  Q_INVOKABLE QObject* itemAt(int row) const {
    return row >= 0 && row < static_cast<int>(items_.size()) ? At(row) : nullptr;
  }
  int IndexOf(const QObject* item) const;
  bool IsEmpty() const { return items_.empty(); }

  void Append(QObject* item) { Insert(static_cast<int>(items_.size()), item); }
  void Insert(int row, QObject* item);
  void RemoveAt(int row);
  // Removes the item wherever it stands; false when it is not in the list.
  bool Remove(QObject* item);
  void Move(int from, int to);
  void Clear() { Reset({}); }
  // Replaces every item in one reset (a reload).
  void Reset(std::vector<QObject*> items);
  // Makes the list `items` in place: the items that stay keep their rows (moved where they now
  // stand, as few as can be); a new item takes the row of one that leaves (a change of the row's
  // item) while there are both, and the rest leave or come in, each contiguous range in one
  // removal or insertion. A view keeps its delegates for every row but those. An item may
  // appear once in `items`; a list with repeats is taken in a reset. Each move looks its items
  // up, so this is for lists of screenfuls (a few thousand rows), not for whole journals.
  void Update(std::vector<QObject*> items);

 signals:
  // At the start of Update, before any row changes: an editor over a row can finish first.
  void aboutToUpdate();

 private:
  void Adopt(QObject* item);
  void Release(QObject* item);
  void OnItemDestroyed(QObject* item);

  Ownership ownership_;
  std::vector<QObject*> items_;
};

// The same list, typed for C++ callers.
template <class T>
class ObjectList : public quintavel::ObjectListModel {
 public:
  using ObjectListModel::ObjectListModel;
  T* At(int row) const { return static_cast<T*>(ObjectListModel::At(row)); }
  std::vector<T*> Typed() const {
    std::vector<T*> typed;
    typed.reserve(Items().size());
    for (QObject* item : Items()) typed.push_back(static_cast<T*>(item));
    return typed;
  }
  void Reset(std::vector<T*> items) {
    ObjectListModel::Reset(std::vector<QObject*>(items.begin(), items.end()));
  }
  void Update(std::vector<T*> items) {
    ObjectListModel::Update(std::vector<QObject*>(items.begin(), items.end()));
  }
};

}  // namespace quintavel
