/*
 * Carries a row's name through an inline edit. Turning editing on stores the current name, a
 * commit shows the new one while SaveNameAsync runs, and a failed save puts the stored one back.
 */
#include "Ui/ViewModels/Plan/PlanNamedRowViewModel.h"

#include <utility>

#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel {

PlanNamedRowViewModel::PlanNamedRowViewModel(PlanViewModel* plan, const QString& name,
                                             QObject* parent)
    : ViewModelBase(parent), plan_(plan), name_(name), name_before_edit_(name) {}

PlanViewModel* PlanNamedRowViewModel::Plan() const { return plan_.data(); }

void PlanNamedRowViewModel::SetName(const QString& name) { SetProperty(name_, name, "Name"); }

void PlanNamedRowViewModel::SetIsEditing(bool editing) {
  if (is_editing_ == editing) return;
  OnPropertyChanging(QStringLiteral("IsEditing"));
  is_editing_ = editing;
  // A repeated call with true returns above, so the stored name stays the one from before the edit
  // began.
  if (editing) name_before_edit_ = name_;
  OnPropertyChanged(QStringLiteral("IsEditing"));
}

QCoro::Task<bool> PlanNamedRowViewModel::CommitNameAsync(QString name) {
  if (!plan_) co_return false;
  SetName(name);
  QPointer<PlanViewModel> plan = plan_;
  const bool saved = co_await WhileAlive(SaveNameAsync(*plan, name));
  if (saved) {
    // The saved name becomes the fallback, so a later failed commit returns to it and not to an
    // older one.
    name_before_edit_ = name;
  } else {
    SetName(name_before_edit_);
  }
  SetIsEditing(false);
  co_return saved;
}

void PlanNamedRowViewModel::commitName(const QString& name) {
  StartAsync(CommitNameUnawaitedAsync(name));
}

QCoro::Task<> PlanNamedRowViewModel::CommitNameUnawaitedAsync(QString name) {
  co_await CommitNameAsync(std::move(name));
}

}  // namespace quintavel
