#pragma once

#include <QString>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {

// A view model with a plain property, two that depend on it, and one that C++ alone knows.
class BudgetLineViewModel : public ViewModelBase {
  Q_OBJECT
  Q_PROPERTY(QString payee READ Payee WRITE SetPayee NOTIFY payeeChanged FINAL)
  Q_PROPERTY(bool hasPayee READ HasPayee NOTIFY hasPayeeChanged FINAL)
  Q_PROPERTY(QString title READ Title NOTIFY titleChanged FINAL)

 public:
  QString Payee() const { return payee_; }
  bool HasPayee() const { return !payee_.isEmpty(); }
  QString Title() const { return HasPayee() ? payee_ : QStringLiteral("(none)"); }
  void SetPayee(const QString& payee) {
    SetProperty(payee_, payee, "Payee", {"HasPayee", "Title"});
  }
  int Count() const { return count_; }
  bool SetCount(int count) { return SetProperty(count_, count, "Count"); }
  Command* SaveCommand() {
    return EnsureCommand(save_command_, [this] { ++saves_; });
  }
  int saves_ = 0;

 signals:
  void payeeChanged();
  void hasPayeeChanged();
  void titleChanged();

 private:
  QString payee_;
  int count_ = 0;
  Command* save_command_ = nullptr;
};

}  // namespace quintavel::testing
