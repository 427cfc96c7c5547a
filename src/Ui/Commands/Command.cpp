#include "Ui/Commands/Command.h"

#include "Ui/Commands/UnhandledUiException.h"

namespace quintavel {

Command::Command(Action execute, Predicate can_execute, QObject* parent)
    : QObject(parent), execute_(std::move(execute)), can_execute_(std::move(can_execute)) {}

bool Command::ConditionHolds(const QVariant& parameter) const {
  return !can_execute_ || can_execute_(parameter);
}

bool Command::CanExecute(const QVariant& parameter) const { return ConditionHolds(parameter); }

void Command::Execute(const QVariant& parameter) {
  if (!CanExecute(parameter)) return;
  try {
    execute_(parameter);
  } catch (...) {
    ReportUnhandledUiException(std::current_exception());
  }
}

}  // namespace quintavel
