#include "Ui/ViewModels/ViewModelBase.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

namespace quintavel {

namespace {

struct NotifyKey {
  const QMetaObject* meta;
  QString name;
  bool operator==(const NotifyKey&) const = default;
};
size_t qHash(const NotifyKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.meta, key.name);
}

// The notify signal of the property that C++ calls `name`: "errorMessage" for "ErrorMessage",
// else a property of exactly that name. Invalid when there is none or its signal takes
// arguments. Remembered per class: view models announce on every keystroke.
QMetaMethod NotifySignal(const QMetaObject* meta, const QString& name) {
  thread_local QHash<NotifyKey, QMetaMethod> cache;
  const NotifyKey key{meta, name};
  if (auto found = cache.constFind(key); found != cache.cend()) return *found;
  QMetaMethod signal;
  if (!name.isEmpty()) {
    QString qml_name = name;
    qml_name[0] = qml_name[0].toLower();
    int index = meta->indexOfProperty(qml_name.toUtf8().constData());
    if (index < 0) index = meta->indexOfProperty(name.toUtf8().constData());
    if (index >= 0) {
      const QMetaProperty property = meta->property(index);
      if (property.hasNotifySignal() && property.notifySignal().parameterCount() == 0) {
        signal = property.notifySignal();
      }
    }
  }
  cache.insert(key, signal);
  return signal;
}

}  // namespace

ViewModelBase::ViewModelBase(QObject* parent) : QObject(parent) {}

void ViewModelBase::OnPropertyChanging(const QString& name) { emit PropertyChanging(name); }

void ViewModelBase::OnPropertyChanged(const QString& name) {
  emit PropertyChanged(name);
  const QMetaMethod signal = NotifySignal(metaObject(), name);
  if (signal.isValid()) signal.invoke(this, Qt::DirectConnection);
}

}  // namespace quintavel
