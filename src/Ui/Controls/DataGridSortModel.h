#pragma once

#include <QtQml/qqmlregistration.h>

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <vector>

namespace quintavel {

// A sorted view of a list of row items (the model's `item` role) by their properties, for a
// DataGrid. The sort is a primary property in a direction, then the tie-break property in the
// opposite direction, so a list sorted ascending by a column shows rows of equal value in the
// reverse of their descending order. Rows added later take their sorted place.
class DataGridSortModel : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString sortPath READ SortPath NOTIFY sortChanged FINAL)
  Q_PROPERTY(bool sortDescending READ SortDescending NOTIFY sortChanged FINAL)
  Q_PROPERTY(QString tieBreakPath READ TieBreakPath WRITE SetTieBreakPath NOTIFY sortChanged FINAL)

 public:
  explicit DataGridSortModel(QObject* parent = nullptr);

  QString SortPath() const { return sort_path_; }
  bool SortDescending() const { return sort_descending_; }
  QString TieBreakPath() const { return tie_break_path_; }
  void SetTieBreakPath(const QString& path);

  // Sorts by `path`; an empty path shows the source order.
  Q_INVOKABLE void sortBy(const QString& path, bool descending);
  // The source item of a row of this view.
  Q_INVOKABLE QObject* itemAt(int row) const;

 signals:
  void sortChanged();

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  // The value of `item` that sorts it by `path`; the default reads the property of that name
  // (or its camelCase spelling: "AccountName" reads `accountName`).
  virtual QVariant SortKey(const QObject* item, const QByteArray& path) const;

 private:
  struct Keys {
    QObject* item = nullptr;
    QVariant primary;
    QVariant tie_break;
  };
  const Keys& KeysOf(int source_row) const;
  static int Compare(const QVariant& left, const QVariant& right);

  QString sort_path_;
  bool sort_descending_ = false;
  QString tie_break_path_;
  QByteArray sort_path_utf8_;
  QByteArray tie_break_path_utf8_;
  // The keys of each source row, read once per sort instead of in every comparison.
  mutable std::vector<Keys> keys_;
  QList<QMetaObject::Connection> source_connections_;
};

}  // namespace quintavel
