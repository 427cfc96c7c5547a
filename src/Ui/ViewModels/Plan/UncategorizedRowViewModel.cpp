/*
 * Stores the two amounts of the uncategorized row, announces their changes to QML and passes the
 * view command on to the plan, which does the actual work.
 */
#include "Ui/ViewModels/Plan/UncategorizedRowViewModel.h"

#include "Ui/ViewModels/Plan/PlanAmountText.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel {

UncategorizedRowViewModel::UncategorizedRowViewModel(PlanViewModel* plan, QObject* parent)
    : ViewModelBase(parent), plan_(plan) {}

void UncategorizedRowViewModel::SetActivity(const Money& value) {
  if (activity_ == value) return;
  OnPropertyChanging(QStringLiteral("Activity"));
  activity_ = value;
  // HasContent is computed from both amounts, so either setter announces it, and only after the
  // field is written, so that a binding reads the new value. It is announced even if the answer
  // stays the same, as when 5 becomes 7.
  OnPropertyChanged(QStringLiteral("HasContent"));
  OnPropertyChanged(QStringLiteral("Activity"));
}

void UncategorizedRowViewModel::SetAvailable(const Money& value) {
  if (available_ == value) return;
  OnPropertyChanging(QStringLiteral("Available"));
  available_ = value;
  OnPropertyChanged(QStringLiteral("HasContent"));
  OnPropertyChanged(QStringLiteral("Available"));
}

QString UncategorizedRowViewModel::ActivityText() const {
  return PlanAmountText::FormatMoney(activity_);
}

QString UncategorizedRowViewModel::AvailableText() const {
  return PlanAmountText::FormatMoney(available_);
}

Command* UncategorizedRowViewModel::ViewActivityCommand() {
  return EnsureAsyncCommand(view_activity_command_, [this] { return ViewActivityAsync(); });
}

QCoro::Task<> UncategorizedRowViewModel::ViewActivityAsync() {
  // The pointer turns null once the plan is destroyed; the command then does nothing.
  if (!plan_) co_return;
  QPointer<PlanViewModel> plan = plan_;
  co_await WhileAlive(plan->ViewUncategorizedActivityAsync());
}

}  // namespace quintavel
