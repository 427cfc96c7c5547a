#include "Ui/Models/ListModelBase.h"

namespace quintavel {

ListModelBase::ListModelBase(QObject* parent) : QAbstractListModel(parent) {
  connect(this, &QAbstractItemModel::rowsInserted, this, &ListModelBase::AnnounceCount);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &ListModelBase::AnnounceCount);
  connect(this, &QAbstractItemModel::modelReset, this, &ListModelBase::AnnounceCount);
}

QVariantMap ListModelBase::get(int row) const {
  QVariantMap values;
  if (row < 0 || row >= rowCount()) return values;
  const QModelIndex at = index(row);
  const QHash<int, QByteArray> roles = roleNames();
  for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
    values.insert(QString::fromUtf8(role.value()), data(at, role.key()));
  }
  return values;
}

void ListModelBase::AnnounceCount() {
  const int count = rowCount();
  if (count == last_count_) return;
  last_count_ = count;
  emit countChanged();
}

}  // namespace quintavel
