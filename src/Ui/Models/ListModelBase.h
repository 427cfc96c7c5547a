#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QVariantMap>

namespace quintavel {

// What every list model of the screens shares: its row count as an observable property, for
// bindings such as `visible: vm.items.count > 0`.
class ListModelBase : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("List models are made by their view models")
  Q_PROPERTY(int count READ Count NOTIFY countChanged FINAL)

 public:
  explicit ListModelBase(QObject* parent = nullptr);

  int Count() const { return rowCount(); }

  // The row's roles by name ({} outside the list), for QML code outside a delegate.
  Q_INVOKABLE QVariantMap get(int row) const;

 signals:
  void countChanged();

 private:
  int last_count_ = 0;
  void AnnounceCount();
};

}  // namespace quintavel
