#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Ui/Models/ListModelBase.h"

namespace quintavel {

// A list of value rows (records the screen only shows) with named roles, each read from the row
// by a function. A delegate declares `required property string payee` for a role "payee".
//
//   ValueListModel<FileEntry> entries({{"name", [](const FileEntry& e) { return e.Name; }},
//                                      {"isFolder", [](const FileEntry& e) { return e.IsFolder;
//                                      }}});
template <class Row>
class ValueListModel : public quintavel::ListModelBase {
 public:
  struct Role {
    QByteArray name;
    std::function<QVariant(const Row&)> value;
  };

  explicit ValueListModel(std::vector<Role> roles, QObject* parent = nullptr)
      : ListModelBase(parent), roles_(std::move(roles)) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int column = role - Qt::UserRole - 1;
    if (column < 0 || column >= static_cast<int>(roles_.size()) ||
        !checkIndex(index, CheckIndexOption::IndexIsValid)) {
      return {};
    }
    return roles_[static_cast<std::size_t>(column)].value(
        rows_[static_cast<std::size_t>(index.row())]);
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (std::size_t i = 0; i < roles_.size(); ++i) {
      names.insert(Qt::UserRole + 1 + static_cast<int>(i), roles_[i].name);
    }
    return names;
  }

  const std::vector<Row>& Rows() const { return rows_; }
  const Row& At(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  bool IsEmpty() const { return rows_.empty(); }

  void Reset(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  void Clear() { Reset({}); }
  void Append(Row row) { Insert(static_cast<int>(rows_.size()), std::move(row)); }
  void Insert(int position, Row row) {
    position = std::clamp(position, 0, static_cast<int>(rows_.size()));
    beginInsertRows({}, position, position);
    rows_.insert(rows_.begin() + position, std::move(row));
    endInsertRows();
  }
  void RemoveAt(int position) {
    if (position < 0 || position >= static_cast<int>(rows_.size())) return;
    beginRemoveRows({}, position, position);
    rows_.erase(rows_.begin() + position);
    endRemoveRows();
  }
  // Changes one row in place; its delegate stays and rebinds.
  void Replace(int position, Row row) {
    if (position < 0 || position >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<std::size_t>(position)] = std::move(row);
    const QModelIndex at = index(position);
    emit dataChanged(at, at);
  }

 private:
  std::vector<Role> roles_;
  std::vector<Row> rows_;
};

}  // namespace quintavel
