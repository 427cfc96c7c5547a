/*
 * Sorts a source model's rows by properties read from their `item` objects, caching the values per
 * source row. `sortBy` stores the path and direction, then has the proxy run `lessThan`, which
 * fetches both rows' keys through `KeysOf` and orders them with `Compare`. `keys_` is shared by
 * these const methods and is emptied whenever the paths or the source's rows change.
 */
#include "Ui/Controls/DataGridSortModel.h"

#include <QMetaProperty>

namespace quintavel {

DataGridSortModel::DataGridSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
  // Any change of the source's rows drops the keys before the proxy compares again.
  connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
    keys_.clear();
    for (const auto& connection : source_connections_) disconnect(connection);
    source_connections_.clear();
    QAbstractItemModel* source = sourceModel();
    if (source == nullptr) return;
    auto drop_keys = [this] { keys_.clear(); };
    // Slots of `keys_` are numbered by source row, so an insertion, removal or move changes which
    // row a slot stands for.
    source_connections_ = {
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, drop_keys),
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop_keys),
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, drop_keys),
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, drop_keys),
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, drop_keys),
    };
  });
}

void DataGridSortModel::SetTieBreakPath(const QString& path) {
  if (tie_break_path_ == path) return;
  tie_break_path_ = path;
  tie_break_path_utf8_ = path.toUtf8();
  // A cached entry is matched by item alone, so tie-break values read for the old path would pass
  // as current.
  keys_.clear();
  if (!sort_path_.isEmpty()) invalidate();
  emit sortChanged();
}

void DataGridSortModel::sortBy(const QString& path, bool descending) {
  sort_path_ = path;
  sort_path_utf8_ = path.toUtf8();
  sort_descending_ = descending;
  keys_.clear();
  if (path.isEmpty()) {
    sort(-1);
  } else {
    // Directions are applied by lessThan, so the proxy itself always sorts ascending; sorting
    // again in the same order would be skipped, hence the invalidate.
    sort(0, Qt::AscendingOrder);
    invalidate();
  }
  // Values read during this sort are not kept, so a row added later is compared using freshly read
  // properties.
  keys_.clear();
  emit sortChanged();
}

QObject* DataGridSortModel::itemAt(int row) const {
  const int role = roleNames().key(QByteArrayLiteral("item"), -1);
  if (role < 0 || row < 0 || row >= rowCount()) return nullptr;
  return data(index(row, 0), role).value<QObject*>();
}

// Tries the path as spelled, then with its first letter in lower case, and last through
// `property()`, which also finds dynamic properties and gives an invalid value when there is none.
QVariant DataGridSortModel::SortKey(const QObject* item, const QByteArray& path) const {
  if (item == nullptr || path.isEmpty()) return {};
  const QMetaObject* meta = item->metaObject();
  int index = meta->indexOfProperty(path.constData());
  if (index < 0) {
    // "AccountName" names the property QML sees as `accountName`.
    QByteArray camel = path;
    camel[0] = static_cast<char>(QChar::toLower(static_cast<char32_t>(camel[0])));
    index = meta->indexOfProperty(camel.constData());
  }
  if (index < 0) return item->property(path.constData());
  return meta->property(index).read(item);
}

// Fills the row's slot on first use or when another item now sits there. The returned reference
// lasts only until `keys_` is next resized or cleared.
const DataGridSortModel::Keys& DataGridSortModel::KeysOf(int source_row) const {
  QAbstractItemModel* source = sourceModel();
  const int role = source->roleNames().key(QByteArrayLiteral("item"), -1);
  auto* item = source->data(source->index(source_row, 0), role).value<QObject*>();
  if (keys_.size() < static_cast<std::size_t>(source->rowCount())) {
    keys_.resize(static_cast<std::size_t>(source->rowCount()));
  }
  Keys& keys = keys_[static_cast<std::size_t>(source_row)];
  if (keys.item != item || item == nullptr) {
    keys.item = item;
    keys.primary = SortKey(item, sort_path_utf8_);
    keys.tie_break = SortKey(item, tie_break_path_utf8_);
  }
  return keys;
}

int DataGridSortModel::Compare(const QVariant& left, const QVariant& right) {
  // An invalid value comes before a valid one (0 - 1 = -1), and two invalid ones are equal.
  if (!left.isValid() || !right.isValid()) return left.isValid() - right.isValid();
  if (left.userType() == QMetaType::QString || right.userType() == QMetaType::QString) {
    return QString::compare(left.toString(), right.toString(), Qt::CaseInsensitive);
  }
  // Values that QVariant cannot order are compared as text below.
  const QPartialOrdering order = QVariant::compare(left, right);
  if (order == QPartialOrdering::Less) return -1;
  if (order == QPartialOrdering::Greater) return 1;
  if (order == QPartialOrdering::Equivalent) return 0;
  return QString::compare(left.toString(), right.toString());
}

bool DataGridSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // This is a copy because the second `KeysOf` call may resize `keys_` and leave a reference
  // dangling.
  const Keys left_keys = KeysOf(left.row());
  const Keys& right_keys = KeysOf(right.row());
  int order = Compare(left_keys.primary, right_keys.primary);
  if (order != 0) return sort_descending_ ? order > 0 : order < 0;
  order = Compare(left_keys.tie_break, right_keys.tie_break);
  // The tie-break runs against the primary direction: ascending, with equal primaries and
  // tie-breaks 1 and 2, `order` is -1, so the row with 2 comes first.
  if (order != 0) return sort_descending_ ? order < 0 : order > 0;
  // Full ties keep source order in both directions.
  return left.row() < right.row();
}

}  // namespace quintavel
