/*
 * Declares a row object that QML reads as bare numbers, formatted texts and a flag telling whether
 * there is anything to show. The row computes no amounts itself: they arrive through the two
 * setters, and its command goes back to the plan.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>

#include "Domain/ValueObjects/Money.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// A forward declaration is enough for the pointers here, and the plan's header includes this one,
// so including it back would form a cycle.
class PlanViewModel;

// The month's spending that no category holds, with a command that shows those records.
class UncategorizedRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The uncategorized row is made by the plan")
  Q_PROPERTY(QVariant activity READ ActivityValue NOTIFY activityChanged FINAL)
  Q_PROPERTY(QString activityText READ ActivityText NOTIFY activityChanged FINAL)
  Q_PROPERTY(QVariant available READ AvailableValue NOTIFY availableChanged FINAL)
  Q_PROPERTY(QString availableText READ AvailableText NOTIFY availableChanged FINAL)
  Q_PROPERTY(bool hasContent READ HasContent NOTIFY hasContentChanged FINAL)
  Q_PROPERTY(quintavel::Command* viewActivityCommand READ ViewActivityCommand CONSTANT FINAL)

 public:
  explicit UncategorizedRowViewModel(PlanViewModel* plan, QObject* parent = nullptr);

  const Money& Activity() const { return activity_; }
  void SetActivity(const Money& value);
  QVariant ActivityValue() const { return QVariant::fromValue(activity_.Amount); }
  QString ActivityText() const;
  const Money& Available() const { return available_; }
  void SetAvailable(const Money& value);
  QVariant AvailableValue() const { return QVariant::fromValue(available_.Amount); }
  QString AvailableText() const;
  // Tests the two amounts separately, not their sum: an activity of -12.50 with 12.50 available
  // still counts as content.
  bool HasContent() const { return !activity_.Amount.IsZero() || !available_.Amount.IsZero(); }

  Command* ViewActivityCommand();
  QCoro::Task<> ViewActivityAsync();

 signals:
  void activityChanged();
  void availableChanged();
  void hasContentChanged();

 private:
  // Tracks the plan without owning it, and reads null after the plan is gone.
  QPointer<PlanViewModel> plan_;
  // Both amounts start at zero with no commodity, so HasContent is false until a setter brings in
  // a non-zero amount.
  Money activity_{Decimal(), Commodity::None()};
  Money available_{Decimal(), Commodity::None()};
  AsyncCommand* view_activity_command_ = nullptr;
};

}  // namespace quintavel
