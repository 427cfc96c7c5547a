#include "Ui/ViewModels/ViewModelBase.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QtDebug>

#include "Ui/Commands/UnhandledUiException.h"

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

struct NotifyTarget {
  bool has_property = false;
  QMetaMethod signal;
};

// The notify signal of the property that C++ calls `name`: "errorMessage" for "ErrorMessage",
// else a property of exactly that name. Invalid when there is none or its signal takes
// arguments. Remembered per class: view models announce on every keystroke.
NotifyTarget FindNotifyTarget(const QMetaObject* meta, const QString& name) {
  thread_local QHash<NotifyKey, NotifyTarget> cache;
  const NotifyKey key{meta, name};
  if (auto found = cache.constFind(key); found != cache.cend()) return *found;
  NotifyTarget target;
  QMetaMethod& signal = target.signal;
  if (!name.isEmpty()) {
    QString qml_name = name;
    qml_name[0] = qml_name[0].toLower();
    int index = meta->indexOfProperty(qml_name.toUtf8().constData());
    if (index < 0) index = meta->indexOfProperty(name.toUtf8().constData());
    if (index >= 0) {
      target.has_property = true;
      const QMetaProperty property = meta->property(index);
      if (property.hasNotifySignal() && property.notifySignal().parameterCount() == 0) {
        signal = property.notifySignal();
      }
    }
  }
  cache.insert(key, target);
  return target;
}

}  // namespace

ViewModelBase::ViewModelBase(QObject* parent) : QObject(parent) {}

ViewModelBase::~ViewModelBase() { lifetime_.Cancel(); }

void ViewModelBase::StartAsync(QCoro::Task<> task) {
  [](QCoro::Task<> run) -> QCoro::Task<> {
    try {
      co_await std::move(run);
    } catch (const OperationCancelled&) {
      // The view model went away or its work was cancelled: nothing to report.
    } catch (...) {
      ReportUnhandledUiException(std::current_exception());
    }
  }(std::move(task));
}

QString ViewModelBase::CaughtFailureMessage(const QString& prefix) {
  try {
    throw;
  } catch (const OperationCancelled&) {
    throw;
  } catch (...) {
    return prefix + ExceptionMessage(std::current_exception());
  }
}

void ViewModelBase::OnPropertyChanging(const QString& name) { emit PropertyChanging(name); }

void ViewModelBase::OnPropertyChanged(const QString& name) {
  emit PropertyChanged(name);
  const NotifyTarget target = FindNotifyTarget(metaObject(), name);
  if (!target.has_property) {
    qWarning().noquote() << metaObject()->className() << "announced" << name
                         << "but has no such property";
  }
  if (target.signal.isValid()) target.signal.invoke(this, Qt::DirectConnection);
}

}  // namespace quintavel
