#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class PlanViewModel;

// What the plan's rows with a name of their own share, a group's and a category's: the name,
// inline editing that remembers the name it began with, and a new name committed through the
// plan, which writes it and reloads the month.
class PlanNamedRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(bool isEditing READ IsEditing WRITE SetIsEditing NOTIFY isEditingChanged FINAL)

 public:
  PlanViewModel* Plan() const;

  QString Name() const { return name_; }
  void SetName(const QString& name);
  const QString& NameBeforeEdit() const { return name_before_edit_; }
  bool IsEditing() const { return is_editing_; }
  // Switching editing on keeps the current name in NameBeforeEdit.
  void SetIsEditing(bool editing);

  // Shows `name` at once, has the plan save it, and ends editing; a failed save brings back the
  // name editing began with. False without a plan (nothing changes then).
  QCoro::Task<bool> CommitNameAsync(QString name);
  // The view's spelling: starts CommitNameAsync.
  Q_INVOKABLE void commitName(const QString& name);

 signals:
  void nameChanged();
  void isEditingChanged();

 protected:
  PlanNamedRowViewModel(PlanViewModel* plan, const QString& name, QObject* parent);

  // The plan's save of this row's new name: true when it was written.
  virtual QCoro::Task<bool> SaveNameAsync(PlanViewModel& plan, QString name) = 0;

  QPointer<PlanViewModel> plan_;

 private:
  QCoro::Task<> CommitNameUnawaitedAsync(QString name);

  QString name_;
  QString name_before_edit_;
  bool is_editing_ = false;
};

}  // namespace quintavel
